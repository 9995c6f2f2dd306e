// The plugin's window zoomed as a host built on JUCE's hosting classes
// shows it: the host's editor resized (as a user drags a host's frame), a
// knob dragged with the display's pointer at its zoomed place, and the zoom
// kept with the project. The plugin's own editor lives in the plugin's copy
// of the framework, inside the host's editor window (XEmbed); the harness
// reaches it only as the host does, and the pointer through the X server.

#include "HostedFormats.h"
#include "HostedPlugin.h"
#include "MainPanelLayout.h"
#include "ScreenPointer.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <tuple>

namespace
{
    using harness::Format;

    constexpr double rate = 48000.0;
    constexpr int largestBlock = 512;

    // Runs the host's message loop, and blocks of silence as a playing host
    // does (an LV2 host hears of the editor's parameter changes from the
    // blocks), until `condition` holds or `seconds` have gone by; whether it
    // holds.
    template <typename Condition>
    bool becomes (harness::HostedPlugin& plugin, Condition condition, int seconds)
    {
        juce::AudioBuffer<float> silence (2, 64);
        juce::MidiBuffer midi;
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (seconds * 1000);

        while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            silence.clear();
            plugin.process (silence, midi);
        }

        return condition();
    }

    // The hosted editor in a window of its own at the screen's top left, as
    // a host shows it. (CTest runs these cases with nothing beside them, so
    // the pointer finds the window it aims at.) Test thread (the message
    // thread) only.
    class ShownEditor final
    {
    public:
        explicit ShownEditor (harness::HostedPlugin& pluginToShow)
            : plugin (pluginToShow)
        {
            editor.reset (plugin.instance().createEditor());

            if (editor == nullptr)
                return;

            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // Before the window goes, every callback the framework's XEmbed host
        // posted for it runs: one left in the queue would run on the deleted
        // component (see HarnessFormatTest.DISABLED_EditorOpensAndClosesTwentyTimes).
        // Nothing resizes the window by then, so the queue empties.
        ~ShownEditor()
        {
            for (int round = 0; round < 3; ++round)
            {
                auto ran = std::make_shared<bool> (false);
                juce::MessageManager::callAsync ([ran] { *ran = true; });
                becomes (plugin, [ran] { return *ran; }, 60);
            }

            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::AudioProcessorEditor* operator->() const noexcept { return editor.get(); }
        juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }

        // Test thread: whether the window is shown at that size, once the
        // host and the plugin have settled it.
        bool becomesSize (int width, int height)
        {
            return becomes (plugin, [&] { return editor->isShowing() && editor->getWidth() == width && editor->getHeight() == height; }, 60);
        }

    private:
        harness::HostedPlugin& plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    std::map<std::string, float> allValues (const harness::HostedPlugin& plugin)
    {
        std::map<std::string, float> values;
        for (const auto& info : harness::parameters)
            values[info.id] = plugin.get (info.id);
        return values;
    }

    struct ZoomCase
    {
        const char* name;
        int width, height;
    };

    void PrintTo (const ZoomCase& zoom, std::ostream* out)
    {
        *out << zoom.width << " x " << zoom.height;
    }

    class HarnessEditorZoomTest : public ::testing::TestWithParam<std::tuple<Format, ZoomCase>>
    {
    };

    // The host makes the window larger (a user dragging the host's frame, or
    // the plugin's own corner or menu, which ask the host the same way): the
    // plugin takes the size, and the panel inside is zoomed with its knobs,
    // so that the master knob dragged at its zoomed place turns it and
    // nothing else. At 150 % that place would be the wah pedal's unzoomed.
    TEST_P (HarnessEditorZoomTest, AKnobDraggedAtItsZoomedPlaceMovesItsParameterAlone)
    {
        const auto format = std::get<0> (GetParam());
        const auto zoom = std::get<1> (GetParam());

        harness::HostedPlugin plugin (format, rate, largestBlock);
        ShownEditor editor (plugin);
        ASSERT_NE (editor.get(), nullptr);
        ASSERT_TRUE (editor.becomesSize (800, 600)) << editor->getWidth() << " x " << editor->getHeight();

        editor->setSize (zoom.width, zoom.height);
        ASSERT_TRUE (editor.becomesSize (zoom.width, zoom.height)) << editor->getWidth() << " x " << editor->getHeight();

        const auto before = allValues (plugin);
        const auto knob = e2e::panel::mastSlider.centre();
        const auto scale = static_cast<float> (zoom.width) / static_cast<float> (e2e::panel::width);
        const auto from = editor->localPointToGlobal (juce::Point<float> (static_cast<float> (knob.x), static_cast<float> (knob.y)) * scale)
                              .roundToInt();

        // The plugin maps its window inside the host's a moment after the host
        // shows its own; a drag that comes before lands on the host's empty
        // window and moves nothing, so the drag is made again until a control
        // moves (or the deadline passes).
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        bool moved = false;

        while (! moved && juce::Time::getMillisecondCounter() < deadline)
        {
            harness::ScreenPointer::drag (from, from.translated (0, -30), 6);
            moved = becomes (plugin, [&] { return allValues (plugin) != before; }, 3);
        }

        ASSERT_TRUE (moved) << "a drag at " << from.toString() << " moved no control";
        EXPECT_GT (plugin.get ("mast"), before.at ("mast")) << "the drag at " << from.toString() << " missed the master knob";

        // One control takes a drag: the one under the press.
        for (const auto& info : harness::parameters)
        {
            if (std::string (info.id) != "mast")
            {
                EXPECT_EQ (plugin.get (info.id), before.at (info.id)) << info.id;
            }
        }

        EXPECT_EQ (editor->getWidth(), zoom.width);
        EXPECT_EQ (editor->getHeight(), zoom.height);
    }

    INSTANTIATE_TEST_SUITE_P (Zooms, HarnessEditorZoomTest,
        ::testing::Combine (::testing::ValuesIn (harness::hostedFormats()),
                            ::testing::Values (ZoomCase { "150", 1200, 900 }, ZoomCase { "200", 1600, 1200 })),
        [] (const auto& info)
        {
            return harness::nameOf (std::get<0> (info.param)) + "_" + std::get<1> (info.param).name + "Percent";
        });

    class HarnessEditorZoomStateTest : public ::testing::TestWithParam<Format>
    {
    };

    // The zoom is kept with the project: a fresh instance given the state
    // opens its window at 150 %, and its sound is the saved one.
    TEST_P (HarnessEditorZoomStateTest, AFreshInstanceOpensAtTheSavedZoom)
    {
        harness::HostedPlugin original (GetParam(), rate, largestBlock);
        original.set ("ampDrv", 0.3125f);

        {
            ShownEditor editor (original);
            ASSERT_NE (editor.get(), nullptr);
            ASSERT_TRUE (editor.becomesSize (800, 600)) << editor->getWidth() << " x " << editor->getHeight();
            editor->setSize (1200, 900);
            ASSERT_TRUE (editor.becomesSize (1200, 900)) << editor->getWidth() << " x " << editor->getHeight();
        }

        juce::MemoryBlock state;
        original.instance().getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        harness::HostedPlugin restored (GetParam(), rate, largestBlock);
        restored.instance().setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        {
            ShownEditor editor (restored);
            ASSERT_NE (editor.get(), nullptr);
            EXPECT_TRUE (editor.becomesSize (1200, 900)) << editor->getWidth() << " x " << editor->getHeight();
        }

        EXPECT_EQ (allValues (restored), allValues (original));

        // A fresh instance without the state opens at 100 %.
        harness::HostedPlugin fresh (GetParam(), rate, largestBlock);
        ShownEditor editor (fresh);
        ASSERT_NE (editor.get(), nullptr);
        EXPECT_TRUE (editor.becomesSize (800, 600)) << editor->getWidth() << " x " << editor->getHeight();
    }

    INSTANTIATE_TEST_SUITE_P (Formats, HarnessEditorZoomStateTest, ::testing::ValuesIn (harness::hostedFormats()),
                              [] (const auto& info) { return harness::nameOf (info.param); });
}
