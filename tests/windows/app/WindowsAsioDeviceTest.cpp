#include "WindowsAppTestBase.h"

#include "JackPlayRecord.h"
#include "MainPanelLayout.h"
#include "Polling.h"
#include "PopupMenuWindow.h"
#include "Screenshot.h"
#include "SettingsFile.h"
#include "TestSignal.h"
#include "WineAsioDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Velthorn.exe on a real ASIO driver (WineASIO, whose sound goes to and from
// the test's JACK server): input channels chosen in Audio Settings on a
// driver with more inputs than the app uses, and the app riding out a JACK
// server that is not there when it starts or dies under it.
namespace
{
    using windowstest::WindowsVelthornApp;
    using windowstest::WineAsioDriver;
    namespace panel = e2e::panel;
    using Row = e2e::PopupMenuWindow::Row;

    constexpr const char* listedName = WineAsioDriver::listedName;


    // In the Audio Settings dialog of an ASIO device (one "Device:" box, as
    // ASIO has no separate input and output devices), the tick boxes of the
    // input channel list, one row of 22 pixels per channel: the selector's
    // type box (15 + 24 + 18 pixels), then the device box and its space (30),
    // the two output rows (46) and a space (6) lead to the list. It shows four
    // rows at a time, so channels 1 to 4 can be clicked without scrolling.
    constexpr e2e::Point inputTick (int channel)
    {
        return { 225, 57 + 30 + 46 + 6 + 1 + 22 * (channel - 1) + 11 };
    }

    // Sound is what the engine makes of the test signal: far above this.
    // Silence is what it makes of nothing: far below.
    constexpr float soundPeak = 0.01f;
    constexpr float silencePeak = 0.0001f;

    // How long the app may take to tell of a change of its device: it looks
    // every two seconds, and a look-up under wine on a busy two-core machine
    // can take a while. Bounds a wait; never asserted on.
    constexpr std::chrono::milliseconds tellTimeout { 60000 };

    // Test thread: the start of a line the app tells of WineASIO.
    std::string lineAbout (const std::string& what)
    {
        return std::string ("Velthorn: the audio device \"") + listedName + "\" (ASIO) " + what;
    }

    // Test thread: the whole line of the app's standard error that starts
    // with `start`, or empty.
    std::string lineStartingWith (const std::string& text, const std::string& start)
    {
        const auto at = text.find (start);

        if (at == std::string::npos)
            return {};

        const auto end = text.find_first_of ("\r\n", at);
        return text.substr (at, end == std::string::npos ? std::string::npos : end - at);
    }

    // Test thread: prints what the app told of its device, one line each,
    // for whoever reads the test's output.
    void printToldLines (testsupport::Process& program)
    {
        const auto text = program.standardError();
        const std::string start = "Velthorn: the audio device ";

        for (auto at = text.find (start); at != std::string::npos; at = text.find (start, at + 1))
            std::cout << "the app told: " << lineStartingWith (text.substr (at), start) << "\n";
    }

    // Test thread: how many times the app's standard error holds `line`
    // as a whole line.
    int timesTold (testsupport::Process& program, const std::string& line)
    {
        const auto text = program.standardError();
        int count = 0;

        for (auto at = text.find (line); at != std::string::npos; at = text.find (line, at + 1))
            if (lineStartingWith (text.substr (at), line) == line)
                ++count;

        return count;
    }

    // Test thread: the largest magnitude on either channel.
    float peakOf (const e2e::StereoBuffer& buffer)
    {
        float peak = 0.0f;

        for (const auto* channel : { &buffer.left, &buffer.right })
            for (const auto sample : *channel)
                peak = std::max (peak, std::abs (sample));

        return peak;
    }

    class WindowsAsioDeviceTest : public windowstest::WindowsAppTestBase
    {
    protected:
        ~WindowsAsioDeviceTest() override
        {
            // The app started again goes before the servers the base stops.
            restarted.reset();
        }

        // Test thread: WineASIO registered in the test's prefix with
        // `settings`, and the app's settings file naming it as the device.
        WineAsioDriver& useWineAsio (WineAsioDriver::Settings settings = {})
        {
            // While WineASIO does not open, the framework stands in the
            // default device, "Windows Audio", which wine plays through ALSA's
            // jack plugin; that plugin's JACK clients would start a jackd of
            // their own (ALSA driver, the test's server name) when no server
            // answers, over and over, for as long as the test's server is
            // away. The driver itself is told not to (its "Autostart server").
            winePrefix().addToEnvironment ("JACK_NO_START_SERVER", "1");
            driver = std::make_unique<WineAsioDriver> (winePrefix(), settings);
            WindowsVelthornApp::chooseDevice (winePrefix(), "ASIO", listedName, e2e::JackServer::sampleRate,
                                              e2e::JackServer::periodFrames);
            return *driver;
        }

        // Test thread: waits until `program` has said `line` (from its
        // start) on standard error; the line as said, or empty.
        static std::string waitUntilTold (testsupport::Process& program, const std::string& line)
        {
            std::string said;

            testsupport::pollUntil (tellTimeout, [&]
            {
                said = lineStartingWith (program.standardError(), line);
                return ! said.empty() || ! program.isRunning();
            });

            return said;
        }

        // Test thread: plays half a second of the test signal into
        // `leftIn` and `rightIn` (and nothing else into them), records
        // WineASIO's out_1 and out_2 for a second and a half, and gives the
        // recording's peak; fails if the recording does not complete.
        ::testing::AssertionResult peakOfAnswer (const e2e::JackServer& server, const std::string& leftIn,
                                                 const std::string& rightIn, float& peak)
        {
            const double rate = e2e::JackServer::sampleRate;
            auto signal = e2e::makeTestSignal (static_cast<size_t> (rate / 2), rate);
            e2e::JackPlayRecord playRecord (server, signal, static_cast<size_t> (rate * 3 / 2));
            playRecord.playInto (leftIn, rightIn);
            playRecord.makePlayerTheOnlySourceOf (leftIn);
            playRecord.makePlayerTheOnlySourceOf (rightIn);
            playRecord.recordFrom (driver->outputPort (1), driver->outputPort (2));

            playRecord.startRecording();

            if (! playRecord.waitForFramesRecorded (1, wineStartupTimeoutForSound))
                return ::testing::AssertionFailure() << "the recorder got no frames: " << playRecord.describeState();

            playRecord.startPlaying();

            if (! playRecord.waitForRecording (wineStartupTimeoutForSound))
                return ::testing::AssertionFailure() << "the recording did not complete: " << playRecord.describeState();

            peak = peakOf (playRecord.recording());
            return ::testing::AssertionSuccess();
        }

        static constexpr std::chrono::milliseconds wineStartupTimeoutForSound { 60000 };

        std::unique_ptr<WineAsioDriver> driver;
        std::unique_ptr<WindowsVelthornApp> restarted;
    };

    // Test thread: the saved device setup's input channels, a bit per channel.
    std::string inputChannelsIn (const e2e::SavedDeviceState& state)
    {
        if (! state.deviceSetup.has_value())
            return "(no device setup)";

        const auto found = state.deviceSetup->find ("audioDeviceInChans");
        return found != state.deviceSetup->end() ? found->second : "(no audioDeviceInChans)";
    }

    // A driver with eight inputs, of which the app uses at most two: the
    // third alone, chosen in Audio Settings's list of input channels, is
    // saved as the device setup when the dialog closes, and is the input the
    // app plays from when it starts again, the first no longer.
    TEST_F (WindowsAsioDeviceTest, InputChosenInAudioSettingsOnAnEightInputDriverIsSavedAndPlaysAfterARestart)
    {
        WineAsioDriver::Settings eightInputs;
        eightInputs.inputs = 8;
        auto& asio = useWineAsio (eightInputs);

        auto& jack = startJack();
        auto& app = launchWindowsApp();
        const auto window = app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (asio.waitUntilRunning (jack, app.process(), ports, windowstest::wineStartupTimeout));

        {
            const auto dialog = openAudioSettings (app, window);
            onDialogAsItIs (window, dialog.id(), [&] (const e2e::AppWindow& d)
            {
                d.screenshotOfContent (artefact ("audio-settings-before.png"));
            });

            // The first two inputs are on, as the app asks for two. Ticking
            // the third turns the first off (no more than two are allowed);
            // unticking the second leaves the third alone. Each change opens
            // the device anew, and the selector rebuilds its lists.
            onDialogAsItIs (window, dialog.id(), [] (const e2e::AppWindow& d) { d.clickContent (inputTick (3)); });
            onDialogAsItIs (window, dialog.id(), [&] (const e2e::AppWindow& d)
            {
                d.screenshotOfContent (artefact ("audio-settings-third-ticked.png"));
            });
            onDialogAsItIs (window, dialog.id(), [] (const e2e::AppWindow& d) { d.clickContent (inputTick (2)); });
            onDialogAsItIs (window, dialog.id(), [&] (const e2e::AppWindow& d)
            {
                d.screenshotOfContent (artefact ("audio-settings-third-alone.png"));
            });
            ASSERT_TRUE (closeDialog (window, dialog.id()));
        }

        // A bit per channel, lowest first, as the framework writes it: the third only.
        const auto saved = waitForSavedState ([] (const auto& state) { return inputChannelsIn (state) == "100"; });
        ASSERT_EQ (inputChannelsIn (saved), "100") << "see " << artefact ("audio-settings-third-alone.png") << "\n" << saved.text;
        EXPECT_EQ (saved.deviceSetup->at ("deviceType"), "ASIO") << saved.text;
        EXPECT_EQ (saved.deviceSetup->at ("audioOutputDeviceName"), listedName) << saved.text;

        const auto status = app.quitBy ([&]
        {
            const auto taskkill = winePrefix().run ({ "taskkill", "/im", "Velthorn.exe" }, std::chrono::minutes (1),
                                                    window.xdotool().display());
            EXPECT_TRUE (taskkill.succeeded()) << taskkill.describe();
        });
        ASSERT_TRUE (status.has_value()) << "Velthorn.exe still ran after it was asked to close\n" << app.process().report();

        restarted = std::make_unique<WindowsVelthornApp> (winePrefix(), window.xdotool().display(), jack.name(),
                                                          logDirectory() / "restarted");
        restarted->waitForMainWindow();
        ASSERT_TRUE (asio.waitUntilRunning (jack, restarted->process(), ports, windowstest::wineStartupTimeout));

        // The first input, which was on before the choice, is off.
        float peak = 0.0f;
        ASSERT_TRUE (peakOfAnswer (jack, asio.inputPort (1), asio.inputPort (2), peak));
        EXPECT_LT (peak, silencePeak) << "the app played what came into " << asio.inputPort (1) << " and "
                                      << asio.inputPort (2) << "\n" << restarted->process().report();

        // The third is on.
        ASSERT_TRUE (peakOfAnswer (jack, asio.inputPort (3), asio.inputPort (4), peak));
        EXPECT_GT (peak, soundPeak) << "nothing of what came into " << asio.inputPort (3) << " was played\n"
                                    << restarted->process().report();
        EXPECT_TRUE (restarted->process().isRunning()) << restarted->process().report();
    }

    // WineASIO registered, but its JACK server not running when the app
    // starts: the driver does not open, the app says so in the driver's words,
    // shows its window and keeps running; once the server is there, the app
    // opens the driver by itself and says it plays again.
    TEST_F (WindowsAsioDeviceTest, DriverWhoseServerIsNotRunningAtStartIsOpenedOnceTheServerStarts)
    {
        auto& asio = useWineAsio();
        auto& jack = startJack();
        jack.stopServer();

        auto& app = launchWindowsApp();
        const auto didNotOpen = waitUntilTold (app.process(), lineAbout ("did not open: "));
        ASSERT_FALSE (didNotOpen.empty()) << "the app did not say WineASIO did not open\n" << app.process().report();
        RecordProperty ("told_at_start", didNotOpen);
        EXPECT_NE (didNotOpen.find (". Velthorn tries it again every 2 seconds."), std::string::npos) << didNotOpen;

        app.waitForMainWindow();
        EXPECT_TRUE (app.process().isRunning()) << app.process().report();

        jack.startAgain();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (asio.waitUntilRunning (jack, app.process(), ports, windowstest::wineStartupTimeout));
        EXPECT_EQ (waitUntilTold (app.process(), lineAbout ("plays again.")), lineAbout ("plays again."))
            << app.process().report();

        float peak = 0.0f;
        ASSERT_TRUE (peakOfAnswer (jack, ports.leftIn, ports.rightIn, peak));
        EXPECT_GT (peak, soundPeak) << "the app is silent after the server started\n" << app.process().report();

        // Once per change, though the app tried every two seconds meanwhile.
        EXPECT_EQ (timesTold (app.process(), didNotOpen), 1) << app.process().standardError();
        EXPECT_EQ (timesTold (app.process(), lineAbout ("plays again.")), 1) << app.process().standardError();
        printToldLines (app.process());
    }

    // How the JACK server ends under the playing app.
    struct ServerEnd
    {
        const char* name;
        // SIGTERM: the server tells its clients it is leaving. SIGKILL: it
        // vanishes without a word, as when it crashes.
        bool killed;
    };

    // For the test's name and failure messages.
    void PrintTo (const ServerEnd& end, std::ostream* out)
    {
        *out << end.name;
    }

    class WindowsAsioDeviceServerEndTest : public WindowsAsioDeviceTest,
                                           public ::testing::WithParamInterface<ServerEnd>
    {
    };

    // The JACK server ends while the app plays through WineASIO: the app
    // says the device stopped (or did not open), once, keeps running, and
    // when the server is back opens the driver again and plays.
    TEST_P (WindowsAsioDeviceServerEndTest, DriverWhoseServerEndsWhilePlayingPlaysAgainWhenTheServerIsBack)
    {
        auto& asio = useWineAsio();
        auto& jack = startJack();
        auto& app = launchWindowsApp();
        app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (asio.waitUntilRunning (jack, app.process(), ports, windowstest::wineStartupTimeout));

        float peak = 0.0f;
        ASSERT_TRUE (peakOfAnswer (jack, ports.leftIn, ports.rightIn, peak));
        ASSERT_GT (peak, soundPeak) << "the app is silent before the server ends\n" << app.process().report();

        if (GetParam().killed)
            jack.killServer();
        else
            jack.stopServer();

        std::string told;
        testsupport::pollUntil (tellTimeout, [&]
        {
            const auto error = app.process().standardError();
            told = lineStartingWith (error, lineAbout ("stopped."));

            if (told.empty())
                told = lineStartingWith (error, lineAbout ("did not open: "));

            return ! told.empty() || ! app.process().isRunning();
        });
        ASSERT_FALSE (told.empty()) << "the app did not say WineASIO stopped\n" << app.process().report();
        RecordProperty ("told_when_the_server_ended", told);
        EXPECT_TRUE (app.process().isRunning()) << app.process().report();

        jack.startAgain();
        ASSERT_TRUE (asio.waitUntilRunning (jack, app.process(), ports, windowstest::wineStartupTimeout));
        EXPECT_EQ (waitUntilTold (app.process(), lineAbout ("plays again.")), lineAbout ("plays again."))
            << app.process().report();

        ASSERT_TRUE (peakOfAnswer (jack, ports.leftIn, ports.rightIn, peak));
        EXPECT_GT (peak, soundPeak) << "the app is silent after the server came back\n" << app.process().report();

        // Once per change, however many times the app looked meanwhile.
        EXPECT_EQ (timesTold (app.process(), told), 1) << app.process().standardError();
        EXPECT_EQ (timesTold (app.process(), lineAbout ("plays again.")), 1) << app.process().standardError();
        printToldLines (app.process());
    }

    INSTANTIATE_TEST_SUITE_P (Ending, WindowsAsioDeviceServerEndTest,
                              ::testing::Values (ServerEnd { "Stopped", false }, ServerEnd { "Killed", true }),
                              [] (const ::testing::TestParamInfo<ServerEnd>& info) { return std::string (info.param.name); });

    // The settings file names WineASIO, but no ASIO driver is registered
    // (it was uninstalled, or the file came from another computer): the app
    // says the device is not there, shows its window and keeps running,
    // playing through the default device in its place.
    TEST_F (WindowsAsioDeviceTest, ChosenDriverThatIsNotRegisteredIsToldAsNotThere)
    {
        WindowsVelthornApp::chooseDevice (winePrefix(), "ASIO", listedName, e2e::JackServer::sampleRate,
                                          e2e::JackServer::periodFrames);
        auto& jack = startJack();
        auto& app = launchWindowsApp();
        app.waitForMainWindow();

        const auto expected = lineAbout ("is not there. Velthorn opens it as soon as it appears.");
        EXPECT_EQ (waitUntilTold (app.process(), expected), expected) << app.process().report();

        e2e::PortsUnderTest ports;
        EXPECT_TRUE (app.waitForJackPorts (jack, ports)) << "the default device does not stand in";
        EXPECT_TRUE (app.process().isRunning()) << app.process().report();
        printToldLines (app.process());
    }
}
