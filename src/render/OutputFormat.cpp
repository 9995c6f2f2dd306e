/*
 * Turns an output path's extension, compared without regard to case, and a requested bit depth
 * into a container and a sample depth, refusing combinations the writers cannot produce with a
 * one-line reason. Once chosen, the two fields alone drive the label for messages, whether
 * full-scale clipping applies, which JUCE format object writes the file and which quality option
 * it gets.
 */
#include "OutputFormat.h"

#include "OutputFileCalls.h"

#include <algorithm>
#include <cctype>

using velthorn::files::OutputFileCalls;

namespace velthorn::render
{
    namespace
    {
        // Example: "Take.WAV" gives ".wav"; a name of just ".ogg" gives an empty string, which
        // choose then rejects.
        std::string lowerCaseExtension (std::string_view path)
        {
            const auto name = OutputFileCalls::nameOf (std::string (path));
            const auto dot = name.find_last_of ('.');

            // A leading dot names a hidden file, not an extension.
            if (dot == std::string::npos || dot == 0)
                return {};

            // The extension keeps its dot, matching the literals compared in choose.
            auto extension = name.substr (dot);
            std::transform (extension.begin(), extension.end(), extension.begin(),
                            [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
            return extension;
        }

        // Vorbis quality 0.8 of 0..1: roughly 256 kbit/s for stereo, plenty for a
        // preview of a rendered take.
        constexpr int vorbisQualityIndex = 8;
    }

    // The format is built in a local and copied to `result` only on success, so an error leaves
    // the caller's value untouched.
    std::string OutputFormat::choose (std::string_view outputPath, int requestedBits, OutputFormat& result)
    {
        const auto extension = lowerCaseExtension (outputPath);
        OutputFormat format;

        if (extension == ".wav")
        {
            format.container = Container::wav;
            // 0 means no --bits; 32 in a WAV is the float case, as describe shows.
            format.bitsPerSample = requestedBits != 0 ? requestedBits : 32;

            if (format.bitsPerSample != 16 && format.bitsPerSample != 24 && format.bitsPerSample != 32)
                return "WAV output takes --bits 16, 24 or 32";
        }
        else if (extension == ".aif" || extension == ".aiff" || extension == ".flac")
        {
            // JUCE writes AIFF and FLAC as integers only, so the deepest lossless
            // choice, 24 bits, is their default.
            const bool isFlac = extension == ".flac";
            format.container = isFlac ? Container::flac : Container::aiff;
            format.bitsPerSample = requestedBits != 0 ? requestedBits : 24;

            if (format.bitsPerSample != 16 && format.bitsPerSample != 24)
                return std::string (isFlac ? "FLAC" : "AIFF")
                     + " output takes --bits 16 or 24 (32-bit float needs a .wav output)";
        }
        else if (extension == ".ogg")
        {
            format.container = Container::oggVorbis;
            // describe ignores this value for Ogg, and clipsAtFullScale still reports clipping
            // because only WAV is exempt.
            format.bitsPerSample = 32;

            if (requestedBits != 0)
                return "Ogg Vorbis output is lossy and has no bit depth: leave out --bits";
        }
        else
        {
            // Reached for any other extension, and for a name with no extension at all.
            return "cannot tell the output format from '" + std::string (outputPath)
                 + "': name it .wav, .aif, .aiff, .flac or .ogg";
        }

        result = format;
        return {};
    }

    std::string OutputFormat::describe() const
    {
        switch (container)
        {
            // Only 32 marks float in a WAV; 16 and 24 are integer depths.
            case Container::wav:       return bitsPerSample == 32 ? "32-bit float WAV" : std::to_string (bitsPerSample) + "-bit WAV";
            case Container::aiff:      return std::to_string (bitsPerSample) + "-bit AIFF";
            case Container::flac:      return std::to_string (bitsPerSample) + "-bit FLAC";
            case Container::oggVorbis: return "Ogg Vorbis";
        }

        // Reached only if container holds a value outside the four enumerators.
        return {};
    }

    bool OutputFormat::clipsAtFullScale() const
    {
        // Only 32-bit WAV stores floats, so every other combination, Ogg included, reports true.
        return ! (container == Container::wav && bitsPerSample == 32);
    }

    std::unique_ptr<juce::AudioFormat> OutputFormat::createAudioFormat() const
    {
        switch (container)
        {
            case Container::wav:       return std::make_unique<juce::WavAudioFormat>();
            case Container::aiff:      return std::make_unique<juce::AiffAudioFormat>();
            case Container::flac:      return std::make_unique<juce::FlacAudioFormat>();
            case Container::oggVorbis: return std::make_unique<juce::OggVorbisAudioFormat>();
        }

        return {};
    }

    int OutputFormat::qualityOptionIndex() const
    {
        switch (container)
        {
            case Container::flac:      return 5;   // libFLAC's own default level
            case Container::oggVorbis: return vorbisQualityIndex;
            case Container::wav:
            case Container::aiff:      break;
        }

        // WAV and AIFF get 0.
        return 0;
    }
}
