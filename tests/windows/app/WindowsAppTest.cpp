#include "WindowsAppTestBase.h"

#include "AppRecording.h"
#include "BuildPaths.h"
#include "InsertedSilence.h"
#include "MainPanelLayout.h"
#include "PanelAtStartUp.h"
#include "PanelPictures.h"
#include "Polling.h"
#include "PopupMenuWindow.h"
#include "RendererReference.h"
#include "SampleComparison.h"
#include "Screenshot.h"
#include "SettingsFile.h"
#include "Sharpness.h"
#include "TestSignal.h"
#include "TitleBarLayout.h"
#include "ToolRun.h"
#include "VelthornApp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if ! defined (VELTHORN_CLOSE_HIDDEN)
 #error "the build must name the program that closes hidden windows"
#endif

#include <chrono>
#include <cmath>
#include <iostream>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <functional>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if ! defined (VELTHORN_ICON_DIR)
 #error "the build must name the icon pictures"
#endif

namespace
{
    using windowstest::WindowsVelthornApp;
    using windowstest::renderedByTheRenderer;
    using windowstest::writeWav;
    namespace panel = e2e::panel;

    using Row = e2e::PopupMenuWindow::Row;

    // The device type box of the framework's device selector, in the
    // Audio Settings dialog's content: the first row, 15 pixels down, from
    // 35 % of the width over 60 % of it, 24 pixels high.
    constexpr e2e::Point deviceTypeBox { 390, 27 };
    // Its output device box, the first row of the device's own settings
    // under it.
    constexpr e2e::Point outputDeviceBox { 360, 70 };
    // The inside of the device type box, where the type's name shows.
    constexpr e2e::Rectangle deviceTypeText { 214, 18, 320, 18 };

    class WindowsAppTest : public windowstest::WindowsAppTestBase
    {
    };

    std::string deviceTypeIn (const e2e::SavedDeviceState& state)
    {
        if (! state.deviceSetup.has_value())
            return "(no device setup)";

        const auto found = state.deviceSetup->find ("deviceType");
        return found != state.deviceSetup->end() ? found->second : "(no deviceType)";
    }

    // The pictures are drawn by the same code of the framework on both
    // systems; a few levels of difference are allowed for blending, while a
    // wrong frame or a missing picture is tens of levels off.
    constexpr int colourTolerance = 4;

    // Where the framework draws text (in the system's fonts, which differ).
    bool showsText (e2e::Point p)
    {
        return panel::fileButton.contains (p) || panel::presetsButton.contains (p) || panel::creditLink.contains (p);
    }

    ::testing::AssertionResult samePanelOutsideText (const e2e::Screenshot& expected, const e2e::Screenshot& actual)
    {
        if (expected.width() != actual.width() || expected.height() != actual.height())
            return ::testing::AssertionFailure() << "the panels differ in size: " << actual.width() << " x " << actual.height()
                                                 << " against " << expected.width() << " x " << expected.height();

        int differing = 0;
        std::string first;

        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
            {
                if (showsText ({ x, y }))
                    continue;

                const auto e = expected.pixel (x, y), a = actual.pixel (x, y);

                if (std::abs (e.red - a.red) > colourTolerance || std::abs (e.green - a.green) > colourTolerance
                    || std::abs (e.blue - a.blue) > colourTolerance)
                {
                    if (differing++ == 0)
                        first = "(" + std::to_string (x) + ", " + std::to_string (y) + "): " + std::to_string (a.red) + ","
                                + std::to_string (a.green) + "," + std::to_string (a.blue) + " against " + std::to_string (e.red)
                                + "," + std::to_string (e.green) + "," + std::to_string (e.blue);
                }
            }

        if (differing == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differing << " pixels outside the text differ by more than " << colourTolerance
                                             << " levels, the first at " << first << "; see " << actual.file() << " and "
                                             << expected.file();
    }

    // One picture of the window's _NET_WM_ICON: ARGB words, rows top to bottom.
    struct IconPicture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
    };

    std::vector<IconPicture> windowIcons (const std::string& display, const std::string& windowId,
                                          const std::filesystem::path& logs)
    {
        const auto result = e2e::runTool ({ "xprop", "-id", windowId, "-notype", "32c", "_NET_WM_ICON" },
                                          testsupport::Environment::minimal().set ("DISPLAY", display), logs, testsupport::toolTimeout);

        if (! result.succeeded())
            throw std::runtime_error ("xprop failed: " + result.describe());

        const auto equals = result.standardOutput.find ('=');

        if (equals == std::string::npos)
            return {};

        std::vector<uint32_t> words;
        std::stringstream numbers (result.standardOutput.substr (equals + 1));
        std::string number;

        while (std::getline (numbers, number, ','))
            words.push_back (static_cast<uint32_t> (std::stoul (number)));

        std::vector<IconPicture> icons;

        for (size_t i = 0; i + 2 <= words.size();)
        {
            IconPicture icon;
            icon.width = static_cast<int> (words[i]);
            icon.height = static_cast<int> (words[i + 1]);
            const auto count = static_cast<size_t> (icon.width) * static_cast<size_t> (icon.height);

            if (i + 2 + count > words.size())
                throw std::runtime_error ("_NET_WM_ICON is cut short: " + result.standardOutput);

            icon.argb.assign (words.begin() + static_cast<std::ptrdiff_t> (i + 2), words.begin() + static_cast<std::ptrdiff_t> (i + 2 + count));
            icons.push_back (icon);
            i += 2 + count;
        }

        return icons;
    }

    // The icon picture of that size from src/assets/icons, as 8-bit RGBA.
    std::vector<uint8_t> iconPictureRgba (int size, const std::filesystem::path& logs)
    {
        const auto png = std::filesystem::path (VELTHORN_ICON_DIR) / ("velthorn-" + std::to_string (size) + ".png");
        const auto raw = logs / ("velthorn-" + std::to_string (size) + ".rgba");
        const auto convert = e2e::runTool ({ "convert", png.string(), "-depth", "8", "rgba:" + raw.string() },
                                           testsupport::Environment::minimal(), logs, testsupport::toolTimeout);

        if (! convert.succeeded())
            throw std::runtime_error ("cannot decode " + png.string() + ": " + convert.describe());

        std::ifstream in (raw, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    ::testing::AssertionResult isTheProgramsIcon (const IconPicture& icon, const std::filesystem::path& logs)
    {
        const int sizes[] { 16, 32, 48, 128 };

        if (icon.width != icon.height || std::find (std::begin (sizes), std::end (sizes), icon.width) == std::end (sizes))
            return ::testing::AssertionFailure() << "a " << icon.width << " x " << icon.height
                                                 << " picture, which is none of the icon's sizes";

        const auto expected = iconPictureRgba (icon.width, logs);

        if (expected.size() != icon.argb.size() * 4)
            return ::testing::AssertionFailure() << "the " << icon.width << " pixel picture did not decode";

        for (size_t i = 0; i < icon.argb.size(); ++i)
        {
            const auto* e = expected.data() + i * 4;
            const auto a = icon.argb[i];
            const int alpha = static_cast<int> (a >> 24), red = static_cast<int> ((a >> 16) & 0xff),
                      green = static_cast<int> ((a >> 8) & 0xff), blue = static_cast<int> (a & 0xff);

            // Colour is meaningless where a pixel is transparent.
            const bool same = alpha == e[3] && (alpha == 0 || (red == e[0] && green == e[1] && blue == e[2]));

            if (! same)
                return ::testing::AssertionFailure()
                       << "the " << icon.width << " pixel picture differs from velthorn-" << icon.width << ".png at pixel ("
                       << i % static_cast<size_t> (icon.width) << ", " << i / static_cast<size_t> (icon.width) << "): ARGB "
                       << alpha << "," << red << "," << green << "," << blue << " against " << int (e[3]) << "," << int (e[0])
                       << "," << int (e[1]) << "," << int (e[2]);
        }

        return ::testing::AssertionSuccess();
    }

    // The window as a Windows user meets it: titled "Velthorn", the size and
    // place of the Linux app's window, the same panel, and the icon of the
    // program file (IDI_ICON1, which the framework gives its windows) in the
    // task bar and the window switcher, which wine hands to X.
    TEST_F (WindowsAppTest, WindowShowsTheLinuxAppsPanelWithTheProgramsIcon)
    {
        auto& jack = startJack();
        auto& display = startXvfb();

        // The Linux app's window, shown and gone again, as the reference.
        std::optional<e2e::Screenshot> linuxPanel;
        e2e::Rectangle linuxGeometry;
        {
            e2e::VelthornApp linuxApp (workFolder() / "linux-home", display.display(), jack.name(), logDirectory() / "linux");
            ASSERT_TRUE (linuxApp.waitForJackDevice (jack));
            const auto window = linuxApp.waitForMainWindow();
            linuxGeometry = window.geometry();
            linuxPanel = e2e::waitForStartUpValues (window, artefact ("linux-panel.png"));
            ASSERT_TRUE (linuxApp.closeWithCloseButton (window).has_value());
        }

        auto& app = launchWindowsApp();
        const auto window = app.waitForMainWindow();
        // Once the device runs, the panel shows the engine's values.
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));

        const auto geometry = window.geometry();
        EXPECT_EQ (geometry.width, linuxGeometry.width);
        EXPECT_EQ (geometry.height, linuxGeometry.height);
        EXPECT_LE (std::abs (geometry.x - linuxGeometry.x), 1) << "x = " << geometry.x;
        EXPECT_LE (std::abs (geometry.y - linuxGeometry.y), 1) << "y = " << geometry.y;

        const auto windowsPanel = e2e::waitForStartUpValues (window, artefact ("windows-panel.png"));
        EXPECT_TRUE (samePanelOutsideText (*linuxPanel, windowsPanel));

        // The menu buttons and the credit link are drawn there too, each in a
        // colour of its own over the background.
        for (const auto& area : { panel::fileButton, panel::presetsButton, panel::creditLink })
        {
            const auto background = windowsPanel.pixel (area.x + 1, area.y + 1);
            EXPECT_GT (windowsPanel.countPixelsDifferentFrom (area, background, 60), 0)
                << "nothing drawn at (" << area.x << ", " << area.y << "); see " << windowsPanel.file();
        }

        const auto icons = windowIcons (display.display(), window.id(), logDirectory());
        ASSERT_FALSE (icons.empty()) << "the window has no icon";

        for (const auto& icon : icons)
            EXPECT_TRUE (isTheProgramsIcon (icon, logDirectory()));
    }

    // Velthorn.exe on a Windows desktop at 144 dots per inch (150 %: the
    // LogPixels value of the user's registry, which wine gives as every
    // monitor's DPI). The framework is per-monitor DPI aware and scales its
    // windows by 1.5: the window is the Linux app's one and a half times, its
    // 800 x 600 content 1200 x 900 pixels, and the panel draws its 2x
    // pictures (chosen for 1.25 to 2 physical pixels per unit) reduced by a
    // quarter. Reduced, they are resampled, and the content starts half a
    // pixel off the pixel grid (the frame of one unit becomes 1.5 pixels),
    // so the content cannot be compared with a composition to the pixel.
    // What tells the 2x pictures from the 1x ones robustly is sharpness, the
    // Linux test's measure at scale 2: over the knobs and their captions the
    // content holds far more fine detail than the 1x panel enlarged to
    // 1200 x 900.
    TEST_F (WindowsAppTest, At144DotsPerInchTheWindowIsOneAndAHalfTimesAsLargeAndDrawnFromTheTwoTimesPictures)
    {
        constexpr double scale = 1.5;
        constexpr int physicalWidth = 1200;
        constexpr int physicalHeight = 900;

        auto& jack = startJack();
        // Room for the enlarged window.
        auto& display = startXvfb ("1600x1200x24");

        // The Linux app's window at one pixel per unit: the frame and title
        // bar the Windows app's window has too, at 96 dots per inch.
        e2e::Rectangle linuxGeometry;
        {
            e2e::VelthornApp linuxApp (workFolder() / "linux-home", display.display(), jack.name(), logDirectory() / "linux");
            ASSERT_TRUE (linuxApp.waitForJackDevice (jack));
            const auto window = linuxApp.waitForMainWindow();
            linuxGeometry = window.geometry();
            ASSERT_TRUE (linuxApp.closeWithCloseButton (window).has_value());
        }
        const auto frame = e2e::TitleBarLayout::forWindow (linuxGeometry.width, linuxGeometry.height, panel::width, panel::height);

        // Set as a user sets it in the display settings. The wine server
        // holds the registry and writes it into the prefix's files when it
        // ends: once it has, the setting is what every program started next
        // reads, as after signing in again on Windows.
        auto& prefix = winePrefix();
        const auto set = prefix.run ({ "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f" });
        ASSERT_TRUE (set.succeeded()) << set.describe();
        ASSERT_TRUE (prefix.waitUntilAllProgramsEnded());
        {
            std::ifstream in (prefix.path() / "prefix" / "user.reg");
            const std::string userRegistry { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
            ASSERT_NE (userRegistry.find ("\"LogPixels\"=dword:00000090"), std::string::npos) << "LogPixels 144 not in the user's registry";
        }

        auto& app = launchWindowsApp();
        const auto window = app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));

        const auto geometry = window.geometry();
        std::cout << "window at 144 dpi: " << geometry.width << " x " << geometry.height << " (the Linux app's: "
                  << linuxGeometry.width << " x " << linuxGeometry.height << ")\n";
        EXPECT_NEAR (geometry.width, scale * linuxGeometry.width, 1.0);
        EXPECT_NEAR (geometry.height, scale * linuxGeometry.height, 1.0);

        // The content: the window less its frame and title bar at 1.5 pixels
        // per unit. A frame of one unit is 1.5 pixels, so the content starts
        // and ends inside a pixel; the picture of it starts at the pixel
        // where it starts.
        const double left = scale * frame.border;
        const double top = scale * (frame.border + frame.titleBarHeight);
        const double contentWidth = geometry.width - 2.0 * left;
        const double contentHeight = geometry.height - top - left;
        std::cout << "content at 144 dpi: " << contentWidth << " x " << contentHeight << " from (" << left << ", " << top << ")\n";
        EXPECT_NEAR (contentWidth, physicalWidth, 1.0);
        EXPECT_NEAR (contentHeight, physicalHeight, 1.0);
        const e2e::Rectangle content { static_cast<int> (left), static_cast<int> (top), physicalWidth, physicalHeight };
        ASSERT_LE (content.x + content.width, geometry.width);
        ASSERT_LE (content.y + content.height, geometry.height);

        const auto scaled = [&] (e2e::Rectangle r)
        {
            return e2e::Rectangle { static_cast<int> (std::lround (scale * r.x)), static_cast<int> (std::lround (scale * r.y)),
                                    static_cast<int> (std::lround (scale * r.width)), static_cast<int> (std::lround (scale * r.height)) };
        };

        // The 1x panel enlarged, with the amp lamp lit as the start-up values
        // show it, and dark as before the panel's first display tick.
        const auto softPanel = e2e::enlargedTo (e2e::artworkAtStartUp().picture(), physicalWidth, physicalHeight);
        const auto softPanelAmpOff = e2e::enlargedTo (
            e2e::artworkAtStartUp (e2e::FrameOverride { panel::ampButton, e2e::switchFrame (false) }).picture(),
            physicalWidth, physicalHeight);
        const auto distance = [] (const juce::Image& image, const e2e::Screenshot& shot, e2e::Rectangle area)
        {
            long sum = 0;
            for (int y = area.y; y < area.y + area.height; ++y)
                for (int x = area.x; x < area.x + area.width; ++x)
                {
                    const auto a = image.getPixelAt (x, y);
                    const auto b = shot.pixel (x, y);
                    sum += std::abs (a.getRed() - b.red) + std::abs (a.getGreen() - b.green) + std::abs (a.getBlue() - b.blue);
                }
            return sum;
        };
        const auto ampLamp = scaled (panel::lampOf (panel::ampButton));
        const auto showsStartUpValues = [&] (const e2e::Screenshot& shot)
        {
            return shot.width() == physicalWidth && shot.height() == physicalHeight
                   && distance (softPanel, shot, ampLamp) < distance (softPanelAmpOff, shot, ampLamp);
        };

        std::optional<e2e::Screenshot> shot;
        testsupport::pollUntil (windowstest::wineStartupTimeout, [&]
        {
            shot = window.screenshot (artefact ("window-at-144-dpi.png"))
                       .cropped (content, artefact ("panel-at-144-dpi.png"), logDirectory());
            return showsStartUpValues (*shot);
        });
        ASSERT_TRUE (showsStartUpValues (*shot)) << "the amp lamp is not lit at the start-up values; see " << shot->file();

        std::vector<e2e::Rectangle> areas;
        for (const auto& a : e2e::knobsWithTheirCaptions())
            areas.push_back (scaled (a));

        const auto shown = e2e::laplacianEnergy ([&] (int x, int y) { return shot->pixel (x, y); }, areas);
        const auto soft = e2e::laplacianEnergy ([&] (int x, int y)
        {
            const auto c = softPanel.getPixelAt (x, y);
            return e2e::Rgb { c.getRed(), c.getGreen(), c.getBlue() };
        }, areas);

        const auto ratio = shown / soft;
        std::cout << "Laplacian energy over the knobs and captions: " << shown << " on the panel at 144 dpi, "
                  << soft << " for the 1x panel enlarged; ratio " << ratio << "\n";
        RecordProperty ("sharpnessRatio", std::to_string (ratio));

        EXPECT_GT (ratio, 2.0) << "the panel at 144 dpi is not sharper than the 1x panel enlarged; see " << shot->file();
    }

    // A guitarist's signal through "Windows Audio" (the device the app opens
    // on a first start): wine's audio system passes it to ALSA and the jack
    // plugin, the test plays it in and records what comes back. That is
    // velthorn-render's output to the bit, on both outputs, with nothing but
    // silence before it: wine passes the samples through untouched.
    //
    // Untouched, not always on time: wine moves the sound through buffers of
    // ten milliseconds on threads of its own, and when a busy machine holds
    // those up, the framework's device starts a block with silence for the
    // input that has not come yet, or wine plays silence for output that
    // has not. Each such stretch is found, said, and taken into account:
    // with it the recording is still velthorn-render's output to the bit,
    // for the input as the app received it.
    TEST_F (WindowsAppTest, SoundThroughWindowsAudioIsTheRenderersToTheBit)
    {
        auto& jack = startJackEightTimesSlower();
        auto& app = launchWindowsApp();
        app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));

        const double rate = e2e::JackServer::sampleRate;
        const auto signalFrames = static_cast<size_t> (2 * rate);
        auto input = e2e::makeTestSignal (signalFrames, rate);
        // Then silence, so the filters' and the cabinet's tails are compared too.
        input.left.resize (signalFrames + static_cast<size_t> (rate / 2), 0.0f);
        input.right.resize (input.left.size(), 0.0f);

        const auto firstSound = testsupport::firstNonZero (renderedByTheRenderer (input, workFolder() / "render", logDirectory()).left);
        ASSERT_TRUE (firstSound.has_value()) << "the renderer made silence of the test signal";

        e2e::StereoBuffer answer;
        ASSERT_TRUE (e2e::recordAnswer (jack, ports, input, *firstSound, answer));
        // Kept to listen to, or to compare with other tools.
        writeWav (answer, artefact ("recorded.wav"));

        // Wine's blocks are ten milliseconds. Two in a row was the most seen
        // for a long time, then a stretch of 1824 frames (38 ms) on a machine
        // running nothing else; ten blocks bound a hold-up, while everything
        // around it must still be the renderer's output to the bit.
        constexpr size_t longestSilence = 4800;
        const auto explained = windowstest::explainRecording (input, answer, rate, longestSilence);
        ASSERT_TRUE (explained.explained) << explained.failure << "; see " << artefact ("recorded.wav");

        std::string silences;
        for (const auto& silence : explained.silences)
            silences += (silences.empty() ? "" : "; ") + silence.describe();

        RecordProperty ("silences_put_in_by_wine", silences.empty() ? "none" : silences);
        if (! silences.empty())
            std::cout << "wine's threads came late: silence of " << silences << "\n";

        const auto expected = renderedByTheRenderer (explained.deliveredInput, workFolder() / "render-delivered", logDirectory());
        writeWav (expected, artefact ("rendered.wav"));
        EXPECT_TRUE (testsupport::samplesBitwiseEqual (ports.leftOut + " against velthorn-render", expected.left, 0,
                                               explained.answerToDelivered.left, 0, input.size()));
        EXPECT_TRUE (testsupport::samplesBitwiseEqual (ports.rightOut + " against velthorn-render", expected.right, 0,
                                               explained.answerToDelivered.right, 0, input.size()));
    }

    // Where Windows keeps a user's program settings: the Audio Settings
    // dialog saves the device setup into %APPDATA%\Velthorn\Velthorn.settings
    // when it closes, and nothing into the folder of all users. The dialog
    // offers Windows' device types, five of them ("Windows Audio" in its
    // shared, exclusive and low-latency modes, "DirectSound", then "ASIO"),
    // and the device chosen is the one
    // saved. A close request from Windows (taskkill, the task bar's "Close
    // window") ends the app as its close button does.
    TEST_F (WindowsAppTest, AudioSettingsOfferWindowsDeviceTypesAndAreKeptInAppData)
    {
        auto& jack = startJack();
        auto& app = launchWindowsApp();
        const auto window = app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));

        const auto settingsFile = WindowsVelthornApp::settingsFileIn (winePrefix());
        EXPECT_FALSE (std::filesystem::exists (settingsFile)) << "the first start wrote " << settingsFile;

        // Opened and closed with nothing chosen: the device manager has no
        // setup of the user's to report, and the key is saved empty.
        ASSERT_TRUE (closeDialog (window, openAudioSettings (window).id()));
        auto saved = waitForSavedState ([] (const auto& state) { return state.hasValue; });
        EXPECT_TRUE (saved.readable) << settingsFile << ":\n" << saved.text;
        EXPECT_TRUE (saved.hasValue) << settingsFile << ":\n" << saved.text;
        EXPECT_EQ (saved.plainValue, "") << saved.text;
        EXPECT_FALSE (saved.deviceSetup.has_value()) << saved.text;

        // The device types, then DirectSound's first output, which wine names
        // as Windows does. (DirectSound starts with no device chosen.)
        {
            const auto pid = app.process().pid();
            const auto dialog = openAudioSettings (window);
            std::optional<e2e::Screenshot> shown;
            onDialogAsItIs (window, dialog.id(), [&] (const e2e::AppWindow& d)
            {
                shown = d.screenshotOfContent (artefact ("audio-settings-windows-audio.png"));
            });
            const auto withWindowsAudio = *shown;
            // Throws unless the list holds exactly five entries.
            e2e::PopupMenuWindow::openBy ([&] { onDialogAsItIs (window, dialog.id(), [] (const e2e::AppWindow& d) { d.clickContent (deviceTypeBox); }); },
                                          window.xdotool(), pid, { Row::item, Row::item, Row::item, Row::item, Row::item },
                                          windowstest::wineStartupTimeout)
                .chooseAndWaitClosed (3, dialog.id(), windowstest::wineStartupTimeout);

            // The selector rebuilds itself for DirectSound, with no device
            // open: its type box names the new type, and the channel lists
            // and the rate and buffer boxes of the running device are gone,
            // so the dialog is shorter. Its output box is at the same place,
            // but clicked before that it would be the old one.
            const auto withDirectSound = waitForDialog (window, dialog.id(), "audio-settings-directsound.png",
                                                        [&] (const e2e::Screenshot& shot)
            {
                return shot.height() < withWindowsAudio.height()
                       && withWindowsAudio.countPixelsDifferentIn (shot, deviceTypeText, 0) > 0;
            });
            ASSERT_LT (withDirectSound.height(), withWindowsAudio.height())
                << "the dialog did not change for DirectSound; see " << withDirectSound.file();

            // "Primary Sound Driver", wine's ALSA device, "<< none >>".
            e2e::PopupMenuWindow::openBy ([&] { onDialogAsItIs (window, dialog.id(), [] (const e2e::AppWindow& d) { d.clickContent (outputDeviceBox); }); },
                                          window.xdotool(), pid, { Row::item, Row::item, Row::item },
                                          windowstest::wineStartupTimeout)
                .chooseAndWaitClosed (0, dialog.id(), windowstest::wineStartupTimeout);

            // The device opens and the selector grows its lists again; the
            // close button is found on the dialog as it is then.
            const auto withDevice = waitForDialog (window, dialog.id(), "audio-settings-primary-sound-driver.png",
                                                   [&] (const e2e::Screenshot& shot)
            {
                return shot.height() > withDirectSound.height();
            });
            ASSERT_GT (withDevice.height(), withDirectSound.height())
                << "Primary Sound Driver did not open; see " << withDevice.file();
            ASSERT_TRUE (closeDialog (window, dialog.id()));
        }

        saved = waitForSavedState ([] (const auto& state) { return deviceTypeIn (state) == "DirectSound"; });
        EXPECT_EQ (deviceTypeIn (saved), "DirectSound") << settingsFile << ":\n" << saved.text;
        ASSERT_TRUE (saved.deviceSetup.has_value()) << saved.text;
        EXPECT_EQ ((*saved.deviceSetup)["audioOutputDeviceName"], "Primary Sound Driver") << saved.text;

        EXPECT_FALSE (std::filesystem::exists (winePrefix().onDriveC ("C:\\ProgramData\\Velthorn")))
            << "settings were written for all users";

        // Windows asks the app's windows to close.
        const auto status = app.quitBy ([&]
        {
            const auto taskkill = winePrefix().run ({ "taskkill", "/im", "Velthorn.exe" }, std::chrono::minutes (1),
                                                    window.xdotool().display());
            EXPECT_TRUE (taskkill.succeeded()) << taskkill.describe();
        });
        ASSERT_TRUE (status.has_value()) << "Velthorn.exe still ran after Windows asked its windows to close\n"
                                         << app.process().report();
        EXPECT_TRUE (status->isExitCode (0)) << status->describe() << "\n" << app.process().report();
        EXPECT_EQ (deviceTypeIn (e2e::SavedDeviceState::read (settingsFile)), "DirectSound");
    }

    // A close request from Windows reaches the app's hidden windows too, the
    // framework's message window among them, in no order the app chooses.
    // Sent there first, it destroyed that window, through which every
    // message the framework posts to its own thread travels; the quit the
    // main window then asked for could be lost with them, and the app ran on
    // (taskkill's request met that order now and then). Now the request
    // ends the app, with exit code 0.
    TEST_F (WindowsAppTest, ACloseRequestToItsHiddenWindowsEndsTheApp)
    {
        auto& jack = startJack();
        auto& app = launchWindowsApp();
        const auto window = app.waitForMainWindow();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));

        const auto status = app.quitBy ([&]
        {
            const auto request = winePrefix().run ({ VELTHORN_CLOSE_HIDDEN, "Velthorn.exe" }, std::chrono::minutes (1),
                                                   window.xdotool().display());
            EXPECT_TRUE (request.succeeded()) << request.describe();
        });
        ASSERT_TRUE (status.has_value()) << "Velthorn.exe still ran after its hidden windows were asked to close\n"
                                         << app.process().report();
        EXPECT_TRUE (status->isExitCode (0)) << status->describe() << "\n" << app.process().report();
    }

    // Under wine every program of a session shares the desktop of the
    // session's first program; when that one had no display (a console
    // program, an installer run silently), the programs after it have no
    // display either, and cannot create DirectX's display interface (DXGI),
    // as on a Windows without one. The framework's window took that
    // interface for granted, and the app crashed as it opened its window. It
    // starts, and opens its audio device, which comes after its window.
    TEST_F (WindowsAppTest, StartsWhereDirectXHasNoDisplay)
    {
        auto& jack = startJack();

        // A console program that waits for a line no one types, started
        // without a display: the session's first program.
        const auto pipe = workFolder() / "never-typed";
        ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
        testsupport::ProcessSpec spec;
        spec.label = "console-without-display";
        spec.arguments = { "/bin/sh", "-c", "exec \"$0\" cmd /c \"echo ready & set /p line=\" < \"$1\"",
                           windowstest::PrivateWinePrefix::wineProgram(), pipe.string() };
        spec.environment = winePrefix().environment();
        spec.logDirectory = logDirectory();
        testsupport::Process console (spec);

        // The program's input stays open, and empty, until the test ends.
        int writeEnd = -1;
        ASSERT_TRUE (testsupport::pollUntil (windowstest::wineStartupTimeout, [&]
        {
            writeEnd = ::open (pipe.c_str(), O_WRONLY | O_NONBLOCK);
            return writeEnd >= 0 || ! console.isRunning();
        }));
        const std::unique_ptr<int, void (*) (int*)> closeAtEnd (&writeEnd, [] (int* fd) { if (*fd >= 0) ::close (*fd); });
        ASSERT_TRUE (testsupport::pollUntil (windowstest::wineStartupTimeout, [&]
        {
            return console.standardOutput().find ("ready") != std::string::npos || ! console.isRunning();
        }));
        ASSERT_TRUE (console.isRunning()) << console.report();

        auto& app = launchWindowsApp();
        e2e::PortsUnderTest ports;
        ASSERT_TRUE (app.waitForJackPorts (jack, ports));
        EXPECT_TRUE (app.process().isRunning()) << app.process().report();
    }
}
