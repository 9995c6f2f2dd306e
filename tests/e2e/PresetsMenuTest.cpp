#include "AppAudioCheck.h"
#include "AudioMidiHandler.h"
#include "E2eTest.h"
#include "FactoryPresets.h"
#include "MainPanelLayout.h"
#include "PanelPictures.h"
#include "Polling.h"
#include "PopupMenuWindow.h"
#include "Screenshot.h"

#include <string>

using velthorn::engine::AudioMidiHandler;

namespace
{
    using Row = e2e::PopupMenuWindow::Row;

    class PresetsMenuTest : public e2e::E2eTest
    {
    protected:
        // Test thread: the main window's title as the window manager reads it.
        static std::string titleOf (const e2e::AppWindow& window)
        {
            auto name = window.xdotool().run ({ "getwindowname", window.id() }).standardOutput;

            while (! name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();

            return name;
        }

        // Test thread: waits until the title reads `expected`, and returns it as it reads then.
        static std::string waitForTitle (const e2e::AppWindow& window, const std::string& expected)
        {
            std::string title;
            testsupport::pollUntil (testsupport::startupTimeout, [&]
            {
                title = titleOf (window);
                return title == expected;
            });
            return title;
        }
    };

    // Started with a factory preset by name, the app plays it and says so in
    // its title; the Presets button lists the presets numbered as a Program
    // Change selects them, and a choice there switches the sound and the
    // title. The picture of the open menu is the README's.
    TEST_F (PresetsMenuTest, StartsWithANamedPresetAndTheMenuSwitchesTheSound)
    {
        auto& server = startJack();
        auto& app = launchApp (testsupport::velthornBinary(), {}, { "--preset", "crunch" });
        ASSERT_TRUE (app.waitForJackDevice (server));
        const auto window = app.waitForMainWindow();
        EXPECT_EQ (waitForTitle (window, "Velthorn - Crunch"), "Velthorn - Crunch");

        const auto& factory = velthorn::presets::FactoryPresets::all();
        const auto playing = [&factory] (std::size_t entry)
        {
            return [&factory, entry] (AudioMidiHandler& engine)
            {
                for (std::size_t i = 0; i < factory[entry].controls.size(); ++i)
                    engine.setParameter (velthorn::controls::table[i].engineIndex, factory[entry].controls[i]);
            };
        };
        EXPECT_TRUE (e2e::appOutputMatchesEngine (server, 1.0, playing (1)));

        window.clickContent (e2e::panel::presetsButton.centre());
        // The five factory presets; none of the user's; the four commands;
        // the two MIDI settings.
        const auto menu = e2e::PopupMenuWindow::waitFor (window.xdotool(), app.process().pid(),
                                                         { Row::item, Row::item, Row::item, Row::item, Row::item, Row::separator,
                                                           Row::item, Row::item, Row::item, Row::item, Row::separator,
                                                           Row::item, Row::item },
                                                         testsupport::startupTimeout);

        // The window and the menu below it, for the README.
        const auto screen = e2e::Screenshot::capture (window.xdotool().display(), "root", logDirectory() / "screen.png", logDirectory());
        const auto shown = window.geometry();
        const auto menuArea = menu.geometry();
        const int bottom = std::max (shown.y + shown.height, menuArea.y + menuArea.height);
        screen.cropped ({ shown.x, shown.y, shown.width, bottom - shown.y }, artefact ("presets-menu.png"), logDirectory());

        // Ambient Echo: the delay comes on, its lamp lights (the panel shows
        // the engine's values), and the title follows. Its sound is not
        // compared with a fresh engine's: the filters carry on from Crunch.
        menu.choose (4, window.id(), testsupport::startupTimeout);
        EXPECT_EQ (waitForTitle (window, "Velthorn - Ambient Echo"), "Velthorn - Ambient Echo");
        const auto lit = e2e::waitForLamp (window, e2e::panel::delButton, true, artefact ("ambient-echo.png"));
        EXPECT_TRUE (e2e::isLampLit (lit, e2e::panel::delButton)) << "the delay did not come on; see " << lit.file();
    }
}
