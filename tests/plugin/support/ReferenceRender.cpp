/*
 * Renders a stereo buffer through the external renderer tool and reads the result back. The input
 * is written as a two-channel, 32-bit WAV into the work folder. The tool then runs on that file
 * with one --set name=value pair for each setting, writing a second WAV. That WAV is read back
 * into a StereoBuffer. Both files have fixed names in the work folder, so each render replaces the
 * files of the one before.
 */
#include "ReferenceRender.h"

#include "BuildPaths.h"
#include "Polling.h"
#include "ToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <charconv>
#include <stdexcept>

namespace hosttest
{
    namespace
    {
        void writeWav (const e2e::StereoBuffer& buffer, double sampleRate, const std::filesystem::path& file)
        {
            juce::File target (file.string());
            // An existing file is deleted first, so the new stream starts empty instead of adding
            // to an earlier render's bytes.
            target.deleteFile();
            std::unique_ptr<juce::OutputStream> stream (target.createOutputStream().release());

            juce::WavAudioFormat wav;
            // The unique_ptr keeps ownership of the stream until the writer is known to exist, so
            // a failed creation still frees the stream.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));

            if (writer == nullptr)
                throw std::runtime_error ("cannot write " + file.string());

            stream.release();   // the writer owns it now
            const float* const channels[] = { buffer.left.data(), buffer.right.data() };

            // The frame count is narrowed to int for JUCE. The header is finished when the writer
            // is destroyed at the end of the function.
            if (! writer->writeFromFloatArrays (channels, 2, static_cast<int> (buffer.size())))
                throw std::runtime_error ("cannot write the samples of " + file.string());
        }

        e2e::StereoBuffer readWav (const std::filesystem::path& file)
        {
            juce::WavAudioFormat wav;
            // Passing true lets JUCE delete the stream if the reader cannot be created, so nothing
            // leaks on a bad file.
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (juce::File (file.string()).createInputStream().release(), true));

            // Only stereo output is accepted, because the result has exactly a left and a right
            // channel to fill.
            if (reader == nullptr || reader->numChannels != 2)
                throw std::runtime_error ("cannot read the renderer's output " + file.string());

            const auto frames = static_cast<int> (reader->lengthInSamples);
            juce::AudioBuffer<float> samples (2, frames);
            // All frames are read into a two-channel buffer and then copied into the matching
            // StereoBuffer vectors.
            reader->read (&samples, 0, frames, 0, true, true);

            auto result = e2e::StereoBuffer::silence (static_cast<size_t> (frames));
            std::copy_n (samples.getReadPointer (0), frames, result.left.begin());
            std::copy_n (samples.getReadPointer (1), frames, result.right.begin());
            return result;
        }
    }

    std::string assignment (const Setting& setting)
    {
        // to_chars writes the number without using the locale, and the text ends at written.ptr.
        // For example, a setting named drive with value 3 gives "drive=3".
        char text[64] {};
        const auto written = std::to_chars (std::begin (text), std::end (text), setting.value);
        return setting.name + "=" + std::string (text, written.ptr);
    }

    e2e::StereoBuffer renderWithTool (const e2e::StereoBuffer& input, double sampleRate,
                                      const std::vector<Setting>& settings,
                                      const std::filesystem::path& workFolder)
    {
        std::filesystem::create_directories (workFolder);
        const auto in = workFolder / "reference-input.wav";
        const auto out = workFolder / "reference-output.wav";
        writeWav (input, sampleRate, in);

        // The argument order is the renderer binary, the input file, the output file and --quiet,
        // followed by the settings.
        std::vector<std::string> arguments { testsupport::rendererBinary().string(), in.string(), out.string(), "--quiet" };

        for (const auto& setting : settings)
        {
            arguments.push_back ("--set");
            arguments.push_back (assignment (setting));
        }

        // The tool runs with a minimal environment inside the work folder, and a timeout keeps a
        // hung render from stalling the test.
        const auto result = e2e::runTool (arguments, testsupport::Environment::minimal(), workFolder, testsupport::toolTimeout);

        if (! result.succeeded())
            throw std::runtime_error ("velthorn-render failed: " + result.describe());

        // The output file is read only after the tool reports success.
        return readWav (out);
    }
}
