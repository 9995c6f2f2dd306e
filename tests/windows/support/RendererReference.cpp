/*
 * Gets the Linux renderer's output for a stereo buffer through a round trip by files: writeWav
 * stores the input as a 32-bit stereo WAV at the JACK server's rate, renderedByTheRenderer runs
 * the renderer binary on that file with --quiet and any extra arguments, then reads the output WAV
 * back into a StereoBuffer. Both files stay in the given folder after the call.
 */
#include "RendererReference.h"

#include "BuildPaths.h"
#include "JackServer.h"
#include "ToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace windowstest
{
    void writeWav (const e2e::StereoBuffer& audio, const std::filesystem::path& file)
    {
        juce::AudioBuffer<float> buffer (2, static_cast<int> (audio.size()));
        buffer.copyFrom (0, 0, audio.left.data(), buffer.getNumSamples());
        buffer.copyFrom (1, 0, audio.right.data(), buffer.getNumSamples());

        // JUCE's FileOutputStream writes after an existing file's contents, so any old file is
        // removed first.
        std::filesystem::remove (file);
        auto stream = std::make_unique<juce::FileOutputStream> (juce::File (file.string()));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), e2e::JackServer::sampleRate,
                                                                               2, 32, {}, 0));

        if (writer == nullptr)
            throw std::runtime_error ("cannot write " + file.string());

        // Once created, the writer owns the stream, so the unique_ptr lets go of it here; when
        // creation fails the stream stays owned and is freed by the throw.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    e2e::StereoBuffer renderedByTheRenderer (const e2e::StereoBuffer& input, const std::filesystem::path& folder,
                                             const std::filesystem::path& logs, const std::vector<std::string>& rendererArguments)
    {
        std::filesystem::create_directories (folder);
        const auto in = folder / "input.wav";
        const auto out = folder / "rendered.wav";
        writeWav (input, in);

        std::vector<std::string> commandLine { testsupport::rendererBinary().string(), in.string(), out.string(), "--quiet" };
        commandLine.insert (commandLine.end(), rendererArguments.begin(), rendererArguments.end());

        const auto render = e2e::runTool (commandLine, testsupport::Environment::minimal(), logs, std::chrono::minutes (2));

        if (! render.succeeded())
            throw std::runtime_error ("velthorn-render failed: " + render.describe());

        juce::WavAudioFormat wav;
        // The true argument hands the input stream to the reader, so the file is closed when
        // reader goes.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (out.string())), true));

        // Output that is unreadable or not two channels is rejected before the channels are copied
        // out.
        if (reader == nullptr || reader->numChannels != 2)
            throw std::runtime_error ("cannot read the renderer's stereo output " + out.string());

        juce::AudioBuffer<float> audio (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        e2e::StereoBuffer rendered;
        rendered.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        rendered.right.assign (audio.getReadPointer (1), audio.getReadPointer (1) + audio.getNumSamples());
        return rendered;
    }
}
