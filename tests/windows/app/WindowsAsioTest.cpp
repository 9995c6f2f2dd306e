#include "WindowsAppTestBase.h"

#include "AppRecording.h"
#include "AudioMidiHandler.h"
#include "JackClient.h"
#include "RendererReference.h"
#include "SampleComparison.h"
#include "TestSignal.h"
#include "WineAsioDriver.h"

#include <jack/jack.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using windowstest::WindowsVelthornApp;
    using windowstest::WineAsioDriver;

    // Velthorn.exe's device type "ASIO" (the framework's, built with
    // Steinberg's SDK) against a real ASIO driver: WineASIO, registered in
    // the test's wine prefix, whose ports are a JACK client on the test's
    // JACK server.
    class WindowsAsioTest : public windowstest::WindowsAppTestBase
    {
    protected:
        // Test thread: WineASIO registered in the test's prefix (once).
        WineAsioDriver& registerWineAsio()
        {
            if (driver == nullptr)
                driver = std::make_unique<WineAsioDriver> (winePrefix());

            return *driver;
        }

    private:
        std::unique_ptr<WineAsioDriver> driver;
    };

    // What `Velthorn.exe --list-devices` says of one device type: the lines
    // under its name (each indented by two spaces, which are taken off), or
    // none at all when the type is not listed.
    std::optional<std::vector<std::string>> listedUnder (const std::string& output, const std::string& type)
    {
        std::istringstream lines (output);
        std::string line;
        std::optional<std::vector<std::string>> found;

        while (std::getline (lines, line))
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            const bool indented = line.rfind ("  ", 0) == 0;

            if (found.has_value() && indented)
                found->push_back (line.substr (2));
            else if (found.has_value())
                break;
            else if (line == type)
                found.emplace();
        }

        return found;
    }

    struct ListingCase
    {
        const char* name;
        bool registered;
        std::vector<std::string> expected;
    };

    // Named in test output by its name.
    void PrintTo (const ListingCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class AsioListingTest : public WindowsAsioTest, public ::testing::WithParamInterface<ListingCase>
    {
    };

    // The framework finds ASIO drivers where Windows keeps them
    // (HKLM\Software\ASIO): with WineASIO registered, the type "ASIO" lists
    // it, by the description it was registered with, as its one device, for
    // input and output alike; without, the type is
    // there with no device. The listing opens no driver, so no JACK server
    // is needed.
    TEST_P (AsioListingTest, ListDevicesShowsWhatIsRegistered)
    {
        if (GetParam().registered)
            registerWineAsio();

        const auto listing = winePrefix().run ({ WindowsVelthornApp::binary().string(), "--list-devices" },
                                               windowstest::wineStartupTimeout);
        ASSERT_TRUE (listing.succeeded()) << listing.describe();

        const auto asio = listedUnder (listing.standardOutput, "ASIO");
        ASSERT_TRUE (asio.has_value()) << "no device type ASIO in:\n" << listing.standardOutput;
        EXPECT_EQ (*asio, GetParam().expected) << listing.standardOutput;
    }

    INSTANTIATE_TEST_SUITE_P (WineAsio, AsioListingTest, ::testing::Values (
        ListingCase { "Registered", true, { std::string ("input: ") + WineAsioDriver::listedName,
                                            std::string ("output: ") + WineAsioDriver::listedName } },
        ListingCase { "NotRegistered", false, { "no devices" } }),
        [] (const auto& info) { return std::string (info.param.name); });

    // One run of the sound through ASIO: JACK's period (which WineASIO's
    // buffer follows, and the app is told to ask for), the factor the app
    // oversamples at, and the command lines that make the app and the
    // renderer do so.
    struct SoundCase
    {
        const char* name;
        int period;
        int oversampling;
        std::vector<std::string> appOptions;
        std::vector<std::string> rendererOptions;
    };

    // Named in test output by its name.
    void PrintTo (const SoundCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class AsioSoundTest : public WindowsAsioTest, public ::testing::WithParamInterface<SoundCase>
    {
    };

    // The latency JACK reports for a port (its capture or playback range's
    // maximum), which is what WineASIO answers an app's ASIOGetLatencies with.
    jack_nframes_t reportedLatency (const e2e::JackClient& probe, const std::string& port, jack_latency_callback_mode_t mode)
    {
        jack_latency_range_t range { 0, 0 };

        if (auto* p = jack_port_by_name (probe.get(), port.c_str()); p != nullptr)
            jack_port_get_latency_range (p, mode, &range);

        return range.max;
    }

    // A guitarist's signal through "ASIO": the app opens WineASIO (chosen in
    // its settings file, as the Audio Settings dialog saves it) at the JACK
    // server's period, the test plays the signal into the driver's in_1 and
    // in_2 and records out_1 and out_2. That is velthorn-render's output to
    // the bit, on both outputs, with nothing but silence before it.
    //
    // Unlike "Windows Audio", nothing here moves the sound on a clock of its
    // own: WineASIO calls the app's buffer switch from its JACK process
    // callback, inside the server's period, and the server waits for it
    // (jackd -S). There are no buffers of wine's to come late, so no
    // silence is put in anywhere and none is allowed for; the JACK server
    // runs at real time.
    //
    // The delay from the driver's inputs to its outputs is measured by the
    // server's frame clock and recorded (no bound is asserted): what the ASIO
    // path adds to the engine's own, and the round trip JACK reports to the
    // driver (its capture plus playback latency), which is what the app
    // would hear on a sound card.
    TEST_P (AsioSoundTest, SoundThroughAsioIsTheRenderersToTheBit)
    {
        const auto& param = GetParam();
        auto& jack = startJackWithPeriod (param.period);
        auto& asio = registerWineAsio();
        WindowsVelthornApp::chooseDevice (winePrefix(), "ASIO", WineAsioDriver::listedName, e2e::JackServer::sampleRate, param.period);

        auto& app = launchWindowsApp (param.appOptions);
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (asio.waitUntilRunning (jack, app.process(), ports, windowstest::wineStartupTimeout));
        app.waitForMainWindow();

        const double rate = e2e::JackServer::sampleRate;
        const auto signalFrames = static_cast<size_t> (2 * rate);
        auto input = e2e::makeTestSignal (signalFrames, rate);
        // Then silence, so the filters' and the cabinet's tails are compared too.
        input.left.resize (signalFrames + static_cast<size_t> (rate / 2), 0.0f);
        input.right.resize (input.left.size(), 0.0f);

        const auto expected = windowstest::renderedByTheRenderer (input, workFolder() / "render", logDirectory(), param.rendererOptions);
        windowstest::writeWav (expected, artefact ("rendered.wav"));
        const auto firstSound = testsupport::firstNonZero (expected.left);
        ASSERT_TRUE (firstSound.has_value()) << "the renderer made silence of the test signal";

        // Oversampled, the live app's answer comes late by the resampler's
        // delay, which the renderer takes out (its low-latency filters are
        // the app's, sample for sample). The answer to the signal's first
        // frame then sounds at once all the same (the filters' first taps),
        // so the recording is aligned as it is at the chain's own rate, and
        // the renderer's output is found that much further on in it.
        const auto engineDelay = static_cast<size_t> (velthorn::engine::AudioMidiHandler::latencyForOversampling (param.oversampling));
        e2e::StereoBuffer answer;
        long long pathDelay = 0;
        ASSERT_TRUE (e2e::recordAnswer (jack, ports, input, *firstSound, answer, &pathDelay));
        windowstest::writeWav (answer, artefact ("recorded.wav"));

        EXPECT_TRUE (testsupport::samplesBitwiseEqual (ports.leftOut + " against velthorn-render", expected.left, 0,
                                                       answer.left, engineDelay, input.size() - engineDelay));
        EXPECT_TRUE (testsupport::samplesBitwiseEqual (ports.rightOut + " against velthorn-render", expected.right, 0,
                                                       answer.right, engineDelay, input.size() - engineDelay));

        // The signal's first frame sounds, so the engine's own delay is where
        // its answer first sounds plus the resampler's.
        const auto probe = jack.openClient (e2e::JackServer::uniqueClientName ("latency"));
        const auto reported = reportedLatency (*probe, ports.leftIn, JackCaptureLatency)
                              + reportedLatency (*probe, ports.leftOut, JackPlaybackLatency);
        const auto engineFrames = static_cast<long long> (*firstSound + engineDelay);
        const auto inToOut = pathDelay + engineFrames;
        const auto ms = [rate] (long long frames) { return 1000.0 * static_cast<double> (frames) / rate; };

        RecordProperty ("jack_period_frames", param.period);
        RecordProperty ("asio_path_delay_frames", std::to_string (pathDelay));
        RecordProperty ("engine_delay_frames", std::to_string (engineFrames));
        RecordProperty ("in_to_out_frames", std::to_string (inToOut));
        RecordProperty ("in_to_out_ms", std::to_string (ms (inToOut)));
        RecordProperty ("jack_reported_round_trip_frames", std::to_string (reported));
        RecordProperty ("jack_reported_round_trip_ms", std::to_string (ms (reported)));
        std::cout << "ASIO at a JACK period of " << param.period << " frames: in_1 to out_1 " << inToOut << " frames ("
                  << ms (inToOut) << " ms at " << rate << " Hz), of which the ASIO path " << pathDelay << " and the engine "
                  << engineFrames << "; JACK reports a round trip (capture + playback latency) of " << reported << " frames ("
                  << ms (reported) << " ms)\n";
    }

    INSTANTIATE_TEST_SUITE_P (WineAsio, AsioSoundTest, ::testing::Values (
        SoundCase { "Period256", 256, 1, {}, {} },
        SoundCase { "Period64", 64, 1, {}, {} },
        // The smallest buffer WineASIO takes (its minimum), for the delay.
        SoundCase { "Period16", 16, 1, {}, {} },
        SoundCase { "Period256Oversample4", 256, 4, { "--oversample", "4" }, { "--oversample", "4", "--resampling", "low-latency" } }),
        [] (const auto& info) { return std::string (info.param.name); });
}
