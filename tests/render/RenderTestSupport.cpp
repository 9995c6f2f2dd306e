/*
 * Test helpers for the renderer: they build repeatable signals, write and read audio, MIDI and raw
 * files, convert MIDI ticks to sample positions, and render a reference directly through the
 * engine, sample-exact around timed MIDI. Outputs are compared by bit pattern rather than by
 * tolerance. The renderer binary runs as a child process, optionally under resource limits, and
 * its exit status and both output streams are collected into a RunResult. renderWithEngine mirrors
 * the renderer's setup (linear-phase resampling, latency trimmed), so its output can be compared
 * with a rendered file.
 */
#include "RenderTestSupport.h"

#include "AudioMidiHandler.h"
#include "BuildPaths.h"
#include "FilePermissionLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

using velthorn::engine::AudioMidiHandler;
using velthorn::engine::Resampling;

namespace rendertest
{
    AudioData makeSignal (int numChannels, int64_t numSamples, double sampleRate, float level, uint32_t seed)
    {
        AudioData audio;
        audio.sampleRate = sampleRate;
        audio.channels.resize (static_cast<size_t> (numChannels));
        // The seed is mixed into the generator state, so different seeds give different noise; the
        // state runs on across channels, so each channel gets its own noise.
        uint32_t state = seed * 2654435761u + 12345u;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& samples = audio.channels[static_cast<size_t> (channel)];
            samples.resize (static_cast<size_t> (numSamples));
            // Each channel gets its own tone: channel 0 is at 147 Hz and channel 1 at 257 Hz.
            const double frequency = 110.0 * (channel + 1) + 37.0;

            for (int64_t i = 0; i < numSamples; ++i)
            {
                state = state * 1664525u + 1013904223u;
                // The top 24 bits of the state, divided by 2^24, give a value in [0, 1);
                // subtracting 0.5 centres the noise on [-0.5, 0.5).
                const auto noise = static_cast<float> (state >> 8) / static_cast<float> (1u << 24) - 0.5f;
                const auto tone = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                * static_cast<double> (i) / sampleRate));
                // The offset keeps every sample away from zero, so a gain or
                // a bypass always shows in the output.
                samples[static_cast<size_t> (i)] = level * (0.6f * tone + 0.2f * noise) + 0.1f * level;
            }
        }

        return audio;
    }

    void writeAudio (const std::string& path, const AudioData& audio, int bitsPerSample)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const juce::File file (path);
        auto* const format = formats.findFormatForFileExtension (file.getFileExtension());
        ASSERT_NE (format, nullptr) << path;

        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk()) << path;

        // The last argument is an index into the format's quality options; Ogg files use index 8
        // and every other format uses 0.
        const auto quality = file.hasFileExtension ("ogg") ? 8 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), audio.sampleRate,
                                                                                  static_cast<unsigned int> (audio.numChannels()),
                                                                                  bitsPerSample, {}, quality));
        ASSERT_NE (writer, nullptr) << path;
        // Once createWriterFor succeeds, the writer owns the stream and deletes it, so the
        // unique_ptr gives it up here to avoid a second delete.
        stream.release();

        std::vector<const float*> pointers;

        for (const auto& channel : audio.channels)
            pointers.push_back (channel.data());

        pointers.push_back (nullptr);
        ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), audio.numChannels(), static_cast<int> (audio.numSamples())));
    }

    AudioData readAudio (const std::string& path)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        AudioData audio;

        // A file that cannot be read fails the test, but the caller still gets an AudioData back:
        // one with no channels and no sample rate.
        EXPECT_NE (reader, nullptr) << "cannot read " << path;

        if (reader == nullptr)
            return audio;

        audio.sampleRate = reader->sampleRate;
        // Every channel is sized to the file's full length before reading, so read() fills the
        // buffers in place.
        audio.channels.assign (reader->numChannels, std::vector<float> (static_cast<size_t> (reader->lengthInSamples)));
        std::vector<float*> pointers;

        for (auto& channel : audio.channels)
            pointers.push_back (channel.data());

        // An empty file yields zero-length channels without calling read().
        if (reader->lengthInSamples > 0)
        {
            EXPECT_TRUE (reader->read (pointers.data(), static_cast<int> (pointers.size()), 0,
                                       static_cast<int> (reader->lengthInSamples)));
        }

        return audio;
    }

    std::vector<uint8_t> readBytes (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        // The whole file is read as bytes; a missing or unreadable file gives an empty vector.
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    void writeBytes (const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    }

    void writeText (const std::string& path, const std::string& text)
    {
        std::ofstream (path, std::ios::binary | std::ios::trunc) << text;
    }

    bool exists (const std::string& path)
    {
        struct stat info {};
        // lstat does not follow symbolic links, so a link counts as existing even when its target
        // is gone.
        return ::lstat (path.c_str(), &info) == 0;
    }

    void writeMidiFile (const std::string& path, const juce::MidiFile& midiFile)
    {
        const juce::File file (path);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        // The sequence is written as a type 1 (multi-track) MIDI file.
        ASSERT_TRUE (midiFile.writeTo (stream, 1));
    }

    // Builds a standard MIDI file byte for byte from the given track bodies. A non-negative
    // numTracks goes into the header as given, even if it differs from the number of bodies
    // written.
    std::vector<uint8_t> midiFileBytes (int format, int division, const std::vector<std::vector<uint8_t>>& trackBodies,
                                        int numTracks)
    {
        std::vector<uint8_t> bytes;

        // MIDI headers are big-endian, so the most significant byte is pushed first.
        const auto put32 = [&bytes] (uint32_t value)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back (static_cast<uint8_t> (value >> shift));
        };

        const auto put16 = [&bytes] (int value)
        {
            bytes.push_back (static_cast<uint8_t> (value >> 8));
            bytes.push_back (static_cast<uint8_t> (value));
        };

        bytes.insert (bytes.end(), { 'M', 'T', 'h', 'd' });
        put32 (6);
        put16 (format);
        put16 (numTracks >= 0 ? numTracks : static_cast<int> (trackBodies.size()));
        put16 (division);

        for (const auto& body : trackBodies)
        {
            bytes.insert (bytes.end(), { 'M', 'T', 'r', 'k' });
            put32 (static_cast<uint32_t> (body.size()));
            bytes.insert (bytes.end(), body.begin(), body.end());
        }

        return bytes;
    }

    // Until the first change, the tempo is 500000 microseconds per quarter (120 bpm). Changes at
    // or after `tick` are skipped. The division rounds half up: for tick 1100 at 480 ticks per
    // quarter and 48000 Hz, elapsed is 550000000, and 550000000 * 48000 / 480000000 gives exactly
    // sample 55000.
    int64_t tickToSample (int64_t tick, const std::vector<TempoChange>& tempoMap, int64_t ticksPerQuarter, int64_t rate)
    {
        int64_t elapsed = 0;   // microseconds times ticksPerQuarter
        int64_t lastTick = 0;
        int64_t tempo = 500000;

        for (const auto& change : tempoMap)
        {
            // tempoMap must be sorted by tick; a change exactly at `tick` would add nothing, since
            // no ticks pass under it.
            if (change.tick >= tick)
                break;

            elapsed += (change.tick - lastTick) * tempo;
            lastTick = change.tick;
            tempo = change.microsecondsPerQuarter;
        }

        elapsed += (tick - lastTick) * tempo;

        const auto numerator = elapsed * rate;
        const auto denominator = ticksPerQuarter * 1000000;
        return (2 * numerator + denominator) / (2 * denominator);
    }

    juce::MidiMessageSequence tempoTrack (const std::vector<TempoChange>& tempoMap)
    {
        juce::MidiMessageSequence track;

        for (const auto& change : tempoMap)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (change.microsecondsPerQuarter)),
                            static_cast<double> (change.tick));

        return track;
    }

    // The input is padded with the tail plus the engine's latency, and only the first channel of
    // output is kept. MIDI events are applied at their exact sample by ending each processing
    // block where the next event falls. The leading latency samples are then dropped, leaving
    // input length plus tail, aligned with the input.
    std::vector<float> renderWithEngine (const AudioData& input, int64_t tailSamples,
                                         const std::vector<std::pair<int, float>>& settings,
                                         const std::vector<TimedMidi>& events, int oversampling)
    {
        // As the renderer runs it: the linear-phase resampler.
        const int64_t latency = AudioMidiHandler::latencyForOversampling (oversampling, Resampling::linearPhase);
        const auto total = input.numSamples() + tailSamples + latency;

        // The input followed by the silent tail, one buffer per channel.
        std::vector<std::vector<float>> padded;

        for (const auto& channel : input.channels)
        {
            padded.push_back (channel);
            padded.back().resize (static_cast<size_t> (total), 0.0f);
        }

        std::vector<float> mono (static_cast<size_t> (total), 0.0f);

        AudioMidiHandler engine;
        engine.setOversampling (oversampling);
        engine.setResampling (Resampling::linearPhase);

        for (const auto& [index, value] : settings)
            engine.setParameter (index, value);

        // A block size covering the whole render means one call may process everything; the max
        // with 1 keeps it valid when total is zero.
        engine.prepare (input.sampleRate, static_cast<int> (std::max<int64_t> (total, 1)));

        std::vector<const float*> inputs (padded.size());
        int64_t position = 0;
        size_t next = 0;

        while (position < total)
        {
            // Every event due at or before the current position, including several on the same
            // sample, is handled before the block starts. This relies on `events` being sorted by
            // sample.
            for (; next < events.size() && events[next].sample <= position; ++next)
                engine.handleMidi (events[next].message);

            auto end = total;

            // Ending the block at the next event's sample puts that event at the start of the next
            // block, so it takes effect exactly at its sample.
            if (next < events.size())
                end = std::min (end, events[next].sample);

            for (size_t channel = 0; channel < padded.size(); ++channel)
                inputs[channel] = padded[channel].data() + position;

            float* const output = mono.data() + position;
            engine.process (inputs.data(), static_cast<int> (inputs.size()), &output, 1, static_cast<int> (end - position));
            position = end;
        }

        engine.release();
        // Removing `latency` samples from the front cancels the resampler's delay, so output
        // sample i lines up with input sample i.
        mono.erase (mono.begin(), mono.begin() + latency);
        return mono;
    }

    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        // memcmp compares bit patterns: -0.0 and 0.0 differ here, while two NaNs with identical
        // bits count as equal.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        const auto common = std::min (a.size(), b.size());

        for (size_t i = 0; i < common; ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                return static_cast<int64_t> (i);

        // Returns -1 only when both length and every bit match; otherwise it returns the first
        // mismatching index, or the shorter length when one vector is a prefix of the other.
        return a.size() == b.size() ? -1 : static_cast<int64_t> (common);
    }

    RunResult finishedRun (testsupport::Process& process)
    {
        const auto status = process.waitForExit();
        RunResult result;
        // A process ended by a signal reports exit code -1 plus that signal; a normal exit reports
        // signal 0.
        result.exitCode = status.exited ? status.code : -1;
        result.signal = status.exited ? 0 : status.signal;
        result.out = process.standardOutput();
        result.err = process.standardError();
        return result;
    }

    RunResult runRenderer (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                           RunLimits limits)
    {
        testsupport::ProcessSpec spec;
        spec.label = "velthorn-render";
        spec.environment = testsupport::Environment::inherited();
        spec.workingDirectory = workingDirectory;
        spec.standardInput = limits.standardInput;

        // The launcher's arguments come first and the renderer binary after them, so the launcher
        // starts the renderer.
        if (limits.honourFilePermissions)
            spec.arguments = testsupport::launcherHonouringFilePermissions();

        spec.arguments.push_back (testsupport::rendererBinary().string());
        spec.arguments.insert (spec.arguments.end(), arguments.begin(), arguments.end());

        // A negative limit means no limit is set.
        if (limits.maximumFileSize >= 0)
        {
            // Writes beyond the limit then fail with EFBIG instead of
            // killing the process, as a full disk would fail them.
            spec.resourceLimits.push_back ({ RLIMIT_FSIZE, limits.maximumFileSize });

            if (limits.ignoreFileSizeSignal)
                spec.ignoredSignals.push_back (SIGXFSZ);
        }

        // Caps the renderer's address space, so large allocations fail inside the process.
        if (limits.maximumAddressSpace >= 0)
            spec.resourceLimits.push_back ({ RLIMIT_AS, limits.maximumAddressSpace });

        testsupport::Process renderer (spec);
        return finishedRun (renderer);
    }
}
