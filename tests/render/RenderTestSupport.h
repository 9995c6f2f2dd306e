#pragma once

#include "Process.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Shared helpers for the renderer's tests: real files in a fresh temporary
// folder (testsupport::TempDirectory), the real velthorn-render binary
// started by the tests' one launcher (testsupport::Process), and the engine
// run directly as the reference every render is compared with.
namespace rendertest
{
    struct AudioData
    {
        double sampleRate = 48000.0;
        std::vector<std::vector<float>> channels;

        // Any thread.
        int numChannels() const noexcept { return static_cast<int> (channels.size()); }
        // Any thread.
        int64_t numSamples() const noexcept { return channels.empty() ? 0 : static_cast<int64_t> (channels.front().size()); }
    };

    // Any thread: a deterministic test signal: a different tone and some noise on each
    // channel, peaks near `level`, never exactly zero.
    AudioData makeSignal (int numChannels, int64_t numSamples, double sampleRate, float level = 0.3f, uint32_t seed = 1);

    // Test thread: writes `audio` with the JUCE format named by the extension.
    void writeAudio (const std::string& path, const AudioData& audio, int bitsPerSample = 32);

    // Test thread: reads any file JUCE reads; fails the test if it cannot.
    AudioData readAudio (const std::string& path);

    // Test thread: the whole file.
    std::vector<uint8_t> readBytes (const std::string& path);
    // Test thread: replaces the file with `bytes`.
    void writeBytes (const std::string& path, const std::vector<uint8_t>& bytes);
    // Test thread: replaces the file with `text`.
    void writeText (const std::string& path, const std::string& text);
    // Test thread: whether anything (a dangling link included) has that name.
    bool exists (const std::string& path);

    // Test thread: writes a Standard MIDI File (format 1).
    void writeMidiFile (const std::string& path, const juce::MidiFile& midiFile);

    // Any thread: a Standard MIDI File byte for byte, for files the framework would not
    // write (huge, damaged, with many tracks): the header, then one track
    // chunk around each of `trackBodies` (events as they are stored, the
    // End of Track included where wanted). `numTracks` < 0 announces as
    // many tracks as there are bodies.
    std::vector<uint8_t> midiFileBytes (int format, int division, const std::vector<std::vector<uint8_t>>& trackBodies,
                                        int numTracks = -1);

    // A tempo change in a MIDI file: from `tick` on, a quarter note lasts
    // this many microseconds.
    struct TempoChange
    {
        int64_t tick;
        int64_t microsecondsPerQuarter;
    };

    // Any thread: the sample a tick lands on, worked out in integers from the tempo map
    // (120 bpm before the first change): nearest sample, halves rounding up.
    int64_t tickToSample (int64_t tick, const std::vector<TempoChange>& tempoMap, int64_t ticksPerQuarter, int64_t rate);

    // Any thread: a track holding just the tempo map.
    juce::MidiMessageSequence tempoTrack (const std::vector<TempoChange>& tempoMap);

    // A MIDI event placed on a sample by the test itself.
    struct TimedMidi
    {
        int64_t sample;
        juce::MidiMessage message;
    };

    // Test thread: the reference: AudioMidiHandler run directly over `input` followed by
    // `tailSamples` of silence, with setParameter(index, value) for each of
    // `settings` first and each event handed in right before its sample.
    // Returns the mono result the engine writes to every output channel.
    // Oversampled, the engine's output lags by the resampler's delay: the
    // input then runs on that much further in silence and the result starts
    // that much later, so that it lines up with the input.
    std::vector<float> renderWithEngine (const AudioData& input, int64_t tailSamples,
                                         const std::vector<std::pair<int, float>>& settings,
                                         const std::vector<TimedMidi>& events = {}, int oversampling = 1);

    // Any thread: true when every float has the same bit pattern (NaN and -0 included).
    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b);

    // Any thread: index of the first differing sample, or -1.
    int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b);

    struct RunResult
    {
        int exitCode = -1;      // -1 when ended by a signal
        int signal = 0;         // the ending signal, 0 if it exited
        std::string out;
        std::string err;
    };

    struct RunLimits
    {
        int64_t maximumFileSize = -1;   // RLIMIT_FSIZE in bytes; -1 leaves it alone
        bool ignoreFileSizeSignal = true;   // with a limit: writes fail with EFBIG, no SIGXFSZ
        int64_t maximumAddressSpace = -1;   // RLIMIT_AS in bytes; -1 leaves it alone
        // Held to the file permission bits as any user is: run as root (as on
        // CI), without the capabilities that write past them.
        bool honourFilePermissions = false;
        // Fed to the renderer's standard input through a pipe, as
        // `cat FILE | velthorn-render /dev/stdin ...` does; at most what a
        // pipe holds (64 KiB). Empty: standard input is /dev/null.
        std::string standardInput;
    };

    // Test thread: runs the real velthorn-render binary with `arguments` in `workingDirectory`
    // and waits for it.
    RunResult runRenderer (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                           RunLimits limits = {});

    // Test thread: waits for a program started with its output captured (no log folder)
    // to end, and gives how it ended and what it wrote.
    RunResult finishedRun (testsupport::Process& process);
}
