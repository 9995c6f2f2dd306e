/*
 * Checks that a host's JACK output equals velthorn-render's for the same settings, bit for bit. It
 * builds a test signal followed by a silent tail and renders the expected output with the tool. It
 * records the host's answer, passing the expected output's first nonzero left frame, then compares
 * each channel with the tool's and the two recorded channels with each other.
 */
#include "HostAudioCheck.h"

#include "SampleComparison.h"
#include "TestSignal.h"

namespace hosttest
{
    ::testing::AssertionResult hostOutputMatchesRenderer (const e2e::JackServer& server,
                                                          const e2e::PortsUnderTest& ports,
                                                          const std::vector<Setting>& settings,
                                                          double seconds,
                                                          const std::filesystem::path& workFolder)
    {
        const double rate = e2e::JackServer::sampleRate;
        const auto signalFrames = static_cast<size_t> (seconds * rate);
        // Half a second of silence after the signal (rate / 2 frames), so whatever rings on after
        // the input ends is compared too.
        const auto tailFrames = static_cast<size_t> (rate / 2);

        auto input = e2e::makeTestSignal (signalFrames, rate);
        input.left.resize (signalFrames + tailFrames, 0.0f);
        input.right.resize (signalFrames + tailFrames, 0.0f);

        const auto expected = renderWithTool (input, rate, settings, workFolder);

        if (expected.size() != input.size())
            return ::testing::AssertionFailure() << "velthorn-render wrote " << expected.size() << " frames for "
                                                 << input.size() << " of input";

        // The first nonzero left sample of the expected output, handed to recordAnswer as the
        // frame to align the recording on.
        const auto expectedStart = testsupport::firstNonZero (expected.left);

        if (! expectedStart.has_value())
            return ::testing::AssertionFailure() << "velthorn-render turned the whole test signal into silence, "
                                                    "so there is nothing to align the recording on";

        e2e::StereoBuffer answer;

        if (auto recorded = e2e::recordAnswer (server, ports, input, *expectedStart, answer); ! recorded)
            return recorded;

        if (auto left = testsupport::samplesBitwiseEqual (ports.leftOut + " against velthorn-render",
                                                  expected.left, 0, answer.left, 0, input.size()); ! left)
            return left;

        if (auto right = testsupport::samplesBitwiseEqual (ports.rightOut + " against velthorn-render",
                                                   expected.right, 0, answer.right, 0, input.size()); ! right)
            return right;

        // Both channels match the tool; this also requires the recorded left and right to be equal
        // over the recording's own length.
        return testsupport::samplesBitwiseEqual (ports.rightOut + " against " + ports.leftOut,
                                         answer.left, 0, answer.right, 0, answer.size());
    }
}
