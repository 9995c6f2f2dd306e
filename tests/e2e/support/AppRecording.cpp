/*
 * Plays a stereo test signal into a program's JACK input ports and records its output ports
 * through one JackPlayRecord, then cuts the program's answer out of the recording. The recorder is
 * started, and must have received a frame, before the player starts, so the recording opens with
 * silence. The first non-zero left sample, minus the frame where the engine's answer first sounds,
 * gives the offset where input frame 0's answer lies. Everything before that offset must be silent
 * on both outputs, and input.size() frames from it become the answer; recordAppAnswer only
 * supplies Velthorn's own four ports.
 */
#include "AppRecording.h"

#include "JackPlayRecord.h"
#include "Polling.h"
#include "SampleComparison.h"
#include "VelthornApp.h"

#include <chrono>

namespace e2e
{
    ::testing::AssertionResult recordAppAnswer (const JackServer& server, const StereoBuffer& input,
                                                size_t firstSoundingFrame, StereoBuffer& answer)
    {
        const PortsUnderTest ports { VelthornApp::jackPort ("in_1"), VelthornApp::jackPort ("in_2"),
                                     VelthornApp::jackPort ("out_1"), VelthornApp::jackPort ("out_2") };
        return recordAnswer (server, ports, input, firstSoundingFrame, answer);
    }

    ::testing::AssertionResult recordAnswer (const JackServer& server, const PortsUnderTest& ports,
                                             const StereoBuffer& input, size_t firstSoundingFrame,
                                             StereoBuffer& answer, long long* pathDelay)
    {
        const double rate = JackServer::sampleRate;

        // Room for however long it takes between arming the recorder and the
        // player's first period: normally a few periods, on a stalled machine
        // perhaps seconds.
        const auto leadAllowance = static_cast<size_t> (10 * rate);
        // The recorder holds the lead allowance plus the signal's length, so an answer that starts
        // at most leadAllowance frames into the recording still fits whole; the check after the
        // offset is computed enforces that bound.
        JackPlayRecord io (server, input, leadAllowance + input.size());

        io.playInto (ports.leftIn, ports.rightIn);
        io.recordFrom (ports.leftOut, ports.rightOut);
        // The inputs may also listen to system:capture (JUCE and most hosts
        // connect it); they must receive the test signal and nothing else.
        io.makePlayerTheOnlySourceOf (ports.leftIn);
        io.makePlayerTheOnlySourceOf (ports.rightIn);

        // Only once the recorder runs does the player start, so the recording
        // holds silence first and then the beginning of the answer.
        io.startRecording();
        if (! io.waitForFramesRecorded (1, testsupport::startupTimeout))
            return ::testing::AssertionFailure() << "the test's recorder received nothing from JACK: " << io.describeState();

        io.startPlaying();
        // The wait allows four times the signal's real-time length on top of the startup timeout:
        // for two seconds of input at any rate, 8000 ms more.
        const auto playingTime = std::chrono::milliseconds (static_cast<long long> (4000.0 * static_cast<double> (input.size()) / rate));

        if (! testsupport::pollUntil (testsupport::startupTimeout + playingTime, [&] { return io.framesPlayed() == input.size(); }))
            return ::testing::AssertionFailure() << "the test signal did not finish playing: " << io.describeState();

        // Only the left output locates the answer; the right output is held to the same offset and
        // checked for silence before it.
        const auto answerStart = testsupport::firstNonZero (io.recording().left);

        if (! answerStart.has_value())
            return ::testing::AssertionFailure() << ports.leftOut << " stayed silent while the test signal played: "
                                                 << io.describeState();

        // Checked before subtracting, as offset is unsigned and an earlier sound would wrap it to
        // a huge value.
        if (*answerStart < firstSoundingFrame)
            return ::testing::AssertionFailure() << ports.leftOut << " sounded at recorded frame " << *answerStart
                                                 << ", before the engine's first sound (frame " << firstSoundingFrame
                                                 << " of its answer) could have arrived: " << io.describeState();

        // Example: the engine's answer first sounds at its frame 64 and out_1's first non-zero
        // sample is recorded frame 1000, so offset is 936 and recorded frame 936 answers input
        // frame 0.
        const size_t offset = *answerStart - firstSoundingFrame;

        if (offset > leadAllowance)
            return ::testing::AssertionFailure() << "the answer started " << offset << " frames into the recording, "
                                                 << "too late to record it whole: " << io.describeState();

        // The recording must reach offset + input.size() frames, or the slices below would run
        // past its end.
        if (! io.waitForFramesRecorded (offset + input.size(), testsupport::startupTimeout))
            return ::testing::AssertionFailure() << "the recording stopped short: " << io.describeState();

        // Taken once as a copy, so frames recorded meanwhile do not change what is checked and
        // sliced.
        const auto recorded = io.recording();
        const auto state = " (" + io.describeState() + ")";

        if (auto silentBefore = testsupport::samplesSilent (ports.leftOut + " before the test signal" + state, recorded.left, 0, offset); ! silentBefore)
            return silentBefore;

        if (auto silentBefore = testsupport::samplesSilent (ports.rightOut + " before the test signal" + state, recorded.right, 0, offset); ! silentBefore)
            return silentBefore;

        const auto begin = recorded.left.begin() + static_cast<std::ptrdiff_t> (offset);
        const auto beginRight = recorded.right.begin() + static_cast<std::ptrdiff_t> (offset);
        const auto frames = static_cast<std::ptrdiff_t> (input.size());
        answer = { std::vector<float> (begin, begin + frames), std::vector<float> (beginRight, beginRight + frames) };

        if (pathDelay != nullptr)
        {
            const auto playedAt = io.recordedFrameWhenPlayingStarted();

            if (! playedAt.has_value())
                return ::testing::AssertionFailure() << "the player's and the recorder's start times were not kept: " << io.describeState();

            *pathDelay = static_cast<long long> (offset) - *playedAt;
        }

        return ::testing::AssertionSuccess();
    }
}
