/*
 * Checks the app's live output on JACK against the same engine rendered offline from the same
 * input. appOutputMatchesEngine fills in the app's own port names and hands the work to
 * outputMatchesEngine. That function builds a test signal followed by half a second of silence and
 * renders it offline with the server's period size. It aligns the recording on the first nonzero
 * sample of the expected left channel and requires each output to equal the expected one bitwise.
 * It also requires the two recorded outputs to equal each other.
 */
#include "AppAudioCheck.h"

#include "AppRecording.h"
#include "OfflineRender.h"
#include "SampleComparison.h"
#include "TestSignal.h"
#include "VelthornApp.h"

using velthorn::engine::AudioMidiHandler;

namespace e2e
{
    ::testing::AssertionResult appOutputMatchesEngine (const JackServer& server, double seconds,
                                                       const std::function<void (AudioMidiHandler&)>& configure)
    {
        const PortsUnderTest ports { VelthornApp::jackPort ("in_1"), VelthornApp::jackPort ("in_2"),
                                     VelthornApp::jackPort ("out_1"), VelthornApp::jackPort ("out_2") };
        return outputMatchesEngine (server, ports, seconds, configure);
    }

    ::testing::AssertionResult outputMatchesEngine (const JackServer& server, const PortsUnderTest& ports, double seconds,
                                                    const std::function<void (AudioMidiHandler&)>& configure)
    {
        const double rate = JackServer::sampleRate;
        const auto signalFrames = static_cast<size_t> (seconds * rate);
        // Half a second of tail: at a rate of 48000 this gives 24000 frames.
        const auto tailFrames = static_cast<size_t> (rate / 2);

        // The played input: the signal, then silence, so echoes and filter
        // tails are compared too.
        auto input = makeTestSignal (signalFrames, rate);
        input.left.resize (signalFrames + tailFrames, 0.0f);
        input.right.resize (signalFrames + tailFrames, 0.0f);

        // The offline render uses the same block size as the server, so block boundaries line up
        // for the bitwise comparison.
        const auto expected = renderThroughEngine (input, rate, JackServer::periodFrames, configure);
        // This index is where the recorded answer is aligned with the expected output.
        const auto expectedStart = testsupport::firstNonZero (expected.left);

        if (! expectedStart.has_value())
            return ::testing::AssertionFailure() << "the offline engine turned the whole test signal into silence, "
                                                    "so there is nothing to align the recording on";

        StereoBuffer answer;

        // A failed recording is returned as it is, and answer is used only after a success.
        if (auto recorded = recordAnswer (server, ports, input, *expectedStart, answer); ! recorded)
            return recorded;

        // Both buffers are compared from index 0 over the whole input, so the silent tail counts
        // too.
        if (auto left = testsupport::samplesBitwiseEqual (ports.leftOut + " against the offline engine",
                                             expected.left, 0, answer.left, 0, input.size()); ! left)
            return left;

        if (auto right = testsupport::samplesBitwiseEqual (ports.rightOut + " against the offline engine",
                                              expected.right, 0, answer.right, 0, input.size()); ! right)
            return right;

        // The left and right outputs must also be bitwise identical to each other across the whole
        // recording.
        return testsupport::samplesBitwiseEqual (ports.rightOut + " against " + ports.leftOut, answer.left, 0, answer.right, 0, answer.size());
    }
}
