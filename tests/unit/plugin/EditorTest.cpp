// The plugin's window: the app's panel, reporting to the host.

#include "AboutComponent.h"
#include "EditorZoom.h"
#include "PanelControls.h"
#include "PluginTestSupport.h"
#include "VelthornEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using velthorn::ui::AboutComponent;
using velthorn::ui::FilmstripSlider;
using velthorn::ui::ImageToggleButton;
using velthorn::plugin::EditorZoom;
using velthorn::plugin::PluginParameterTable;
using velthorn::plugin::VelthornEditor;
using velthorn::plugin::VelthornProcessor;

using namespace plugintest;

namespace
{
    using Table = PluginParameterTable;

    // What a host hears from the plugin, in order.
    struct RecordingHost final : juce::AudioProcessorListener
    {
        // Each host callback appends one line to `calls`, so a test can check the whole sequence,
        // order included, against a single StringArray.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // The index is the parameter's position in the host list, and the value is written by
            // juce::String's float formatting, so the expected strings use values such as 0.25,
            // 0.5, 1 and 0 in that form.
            calls.add ("change " + juce::String (index) + " " + juce::String (value));
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            calls.add ("begin " + juce::String (index));
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            calls.add ("end " + juce::String (index));
        }
        // Structural changes are not recorded, so `calls` holds only value changes and the edges
        // of gestures.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::StringArray calls;
    };

    using paneltest::control;

    // Searches the component tree depth first and returns true as soon as the component itself or
    // any descendant is an AboutComponent.
    bool holdsAboutPanel (juce::Component& component)
    {
        if (dynamic_cast<AboutComponent*> (&component) != nullptr)
            return true;

        for (auto* child : component.getChildren())
            if (holdsAboutPanel (*child))
                return true;

        return false;
    }

    // createEditorIfNeeded makes the new editor the processor's active editor. The cast checks
    // that it is a VelthornEditor, and the returned unique_ptr then owns it.
    std::unique_ptr<VelthornEditor> openEditor (VelthornProcessor& processor)
    {
        auto* editor = dynamic_cast<VelthornEditor*> (processor.createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        return std::unique_ptr<VelthornEditor> (editor);
    }

    // The processor is told before the delete, so it drops its active-editor pointer first. A
    // later openEditor then builds a fresh editor instead of handing back a deleted one.
    void closeEditor (VelthornProcessor& processor, std::unique_ptr<VelthornEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

// At 100 % the editor has the panel's own 800 x 600 size, and the panel is its direct child and
// fills it exactly.
TEST (PluginEditor, IsTheAppsPanelAt800By600)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto editor = openEditor (*processor);

    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_EQ (editor->getPanel().getParentComponent(), editor.get());
    EXPECT_EQ (editor->getPanel().getBounds(), editor->getLocalBounds());

    closeEditor (*processor, editor);
}

// The panel's drag callbacks bracket the slider's value changes, so the host sees one begin, two
// changes and one end. The engine and the host parameter both end at the last value.
TEST (PluginEditor, AKnobMovedOnThePanelIsAHostGesture)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto editor = openEditor (*processor);
    RecordingHost host;
    processor->addListener (&host);

    auto& panel = editor->getPanel();
    auto& knob = control<FilmstripSlider> (panel, "ampDrvSlider");
    // The host index is the parameter's position in the plugin table, and the recorded lines use
    // it.
    const auto position = Table::positionForId ("ampDrv");
    const juce::String p (position);

    // The panel's slider-listener callbacks are called directly, as a mouse drag would call them,
    // so no mouse events are needed.
    panel.sliderDragStarted (&knob);
    // With sendNotificationSync, the value-changed callback runs before setValue returns, so each
    // change is recorded here in order.
    knob.setValue (0.25, juce::sendNotificationSync);
    knob.setValue (0.5, juce::sendNotificationSync);
    panel.sliderDragEnded (&knob);

    EXPECT_EQ (host.calls, juce::StringArray ("begin " + p, "change " + p + " 0.25", "change " + p + " 0.5", "end " + p));
    EXPECT_EQ (processor->getEngine().snapshot().controls.ampDrv, 0.5f) << "the engine hears at once";
    EXPECT_EQ (parameterAt (*processor, position).getValue(), 0.5f);

    processor->removeListener (&host);
    closeEditor (*processor, editor);
}

TEST (PluginEditor, ASwitchClickedOnThePanelIsAHostGestureAndTheMasterIsTheBypass)
{
    // The same click runs under both wrappers, because the master switch is the bypass parameter
    // under VST3 but a plain parameter under LV2.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto processor = makeProcessor (2, 2, 48000.0, 256, wrapper);
        auto editor = openEditor (*processor);
        RecordingHost host;
        processor->addListener (&host);

        auto& panel = editor->getPanel();
        panel.stopDisplayUpdates();   // the test clicks without the message loop
        panel.showEngineValues();     // the controls show the engine from the first tick on

        auto& master = control<ImageToggleButton> (panel, "mastButton");
        ASSERT_TRUE (master.getToggleState());
        // The state is changed silently and buttonClicked is then called by hand, so the panel
        // sees the new state exactly once, as after a real click.
        master.setToggleState (false, juce::dontSendNotification);
        panel.buttonClicked (&master);

        // Off: a bypass host hears 1 (bypassed), an LV2 host hears 0.
        const bool isBypass = wrapper != juce::AudioProcessor::wrapperType_LV2;
        const juce::String p (Table::masterSwitchPosition);
        EXPECT_EQ (host.calls, juce::StringArray ("begin " + p, "change " + p + (isBypass ? " 1" : " 0"), "end " + p));
        EXPECT_EQ (processor->getEngine().snapshot().controls.mastOn, 0);

        processor->removeListener (&host);
        closeEditor (*processor, editor);
    }
}

// The File menu has exactly two top-level items. About opens a window on the desktop and returns
// without a modal loop.
TEST (PluginEditor, TheFileMenuOffersAboutAndZoomAndAboutDoesNotBlock)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto editor = openEditor (*processor);

    juce::PopupMenu menu;
    editor->fillFileMenu (menu);

    juce::StringArray items;
    // A MenuItemIterator built without its recursive flag walks only the top-level items, so the
    // Zoom submenu's entries are not listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ("About", "Zoom"));

    // Returns at once with the window open: no modal loop inside the host.
    editor->fileMenuItemChosen (VelthornEditor::aboutItem);
    // A SafePointer turns null when its component is deleted, which lets the final check see that
    // the window was destroyed along with the editor.
    juce::Component::SafePointer<juce::Component> about (editor->getAboutWindow());
    ASSERT_NE (about.getComponent(), nullptr);
    EXPECT_TRUE (about->isOnDesktop());
    EXPECT_TRUE (holdsAboutPanel (*about));

    // Choosing it again does not open a second one.
    editor->fileMenuItemChosen (VelthornEditor::aboutItem);
    EXPECT_EQ (editor->getAboutWindow(), about.getComponent());

    // Closing the editor takes the window with it.
    closeEditor (*processor, editor);
    EXPECT_EQ (about.getComponent(), nullptr);
}

// Twenty open-and-close cycles on one processor, each with a MIDI controller message in between.
// Every fresh editor must show the engine's current level.
TEST (PluginEditor, OpenedAndClosedRepeatedlyWhileMidiMovesTheControls)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    const auto input = makeInput (2, 256, 9);

    for (int round = 0; round < 20; ++round)
    {
        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);

        // CC 5 is the master level: the panel shows it at its next tick.
        const int value = (round * 13) % 128;
        // controllerEvent (1, 5, value) is controller 5 on MIDI channel 1.
        run (*processor, input, 2, { 256 }, { { 3, juce::MidiMessage::controllerEvent (1, 5, value) } });
        // Called directly, so the check does not have to wait for the panel's timer tick.
        editor->getPanel().showEngineValues();

        EXPECT_NEAR (control<FilmstripSlider> (editor->getPanel(), "mastSlider").getValue(), value / 127.0, 0.005) << round;
        closeEditor (*processor, editor);
    }
}

// Each processor has its own editor. Moving the second one's delay-time knob must change only the
// second's host value and engine, while the first stays at its default.
TEST (PluginEditor, TwoInstancesEditorsMoveOnlyTheirOwnPlugin)
{
    auto first = makeProcessor (2, 2, 48000.0, 256);
    auto second = makeProcessor (2, 2, 48000.0, 256);
    auto firstEditor = openEditor (*first);
    auto secondEditor = openEditor (*second);

    auto& knob = control<FilmstripSlider> (secondEditor->getPanel(), "delTmeSlider");
    // This is a plain synchronous value change with no drag bracket around it, and it still
    // reaches the host parameters and the engine.
    knob.setValue (0.9, juce::sendNotificationSync);

    const auto position = Table::positionForId ("delTme");
    EXPECT_EQ (second->getHostParameters().engineValue (position), 0.9f);
    EXPECT_EQ (first->getHostParameters().engineValue (position), first->getHostParameters().defaultValue (position));
    EXPECT_EQ (first->getEngine().snapshot().controls.delTme, first->getHostParameters().defaultValue (position));

    closeEditor (*first, firstEditor);
    closeEditor (*second, secondEditor);
}

namespace
{
    // The File menu's Zoom submenu: each item's text, id and tick.
    struct ZoomItem
    {
        juce::String text;
        // The menu item id that fileMenuItemChosen takes back to select that zoom.
        int id;
        bool ticked;
    };

    // Builds the File menu afresh on every call, so the ticks show the current zoom. Only the
    // entries under a top-level "Zoom" item with a submenu are collected, in menu order. If there
    // is no such submenu, the vector is empty.
    std::vector<ZoomItem> zoomItems (VelthornEditor& editor)
    {
        juce::PopupMenu menu;
        editor.fillFileMenu (menu);
        std::vector<ZoomItem> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text != "Zoom" || it.getItem().subMenu == nullptr)
                continue;

            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                items.push_back ({ sub.getItem().text, sub.getItem().itemID, sub.getItem().isTicked });
        }

        return items;
    }

    // The panel's knob named `name`: its centre in the editor's coordinates.
    juce::Point<int> knobCentreInEditor (VelthornEditor& editor, const juce::String& name)
    {
        auto& knob = control<FilmstripSlider> (editor.getPanel(), name);
        // getLocalPoint converts through any transform between the knob and the editor, so when
        // the panel is scaled by the zoom the centre comes out scaled too.
        return editor.getLocalPoint (&knob, knob.getLocalBounds().getCentre());
    }
}

// Choosing a zoom in the menu resizes the window to it, keeps the panel's
// own 800 x 600 units and ticks the item; the processor holds the zoom.
TEST (PluginEditorZoom, TheMenuOffersTheStepsAndChoosingOneResizesTheWindow)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto editor = openEditor (*processor);

    struct Case
    {
        const char* text;
        float zoom;
        int width, height;
    };

    // The cases run out of order and end at 100 %, so each choice moves away from a different
    // zoom. Each size is 800 x 600 times the zoom; for example, 1.25 gives 1000 x 750.
    const Case cases[] { { "150 %", 1.5f, 1200, 900 }, { "200 %", 2.0f, 1600, 1200 },
                         { "125 %", 1.25f, 1000, 750 }, { "100 %", 1.0f, 800, 600 } };

    // At 100 % from the start.
    auto items = zoomItems (*editor);
    // The submenu holds exactly four steps, listed in ascending order.
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "100 %");
    EXPECT_EQ (items[1].text, "125 %");
    EXPECT_EQ (items[2].text, "150 %");
    EXPECT_EQ (items[3].text, "200 %");
    EXPECT_TRUE (items[0].ticked);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The item is found by its text, so the check does not depend on which ids the editor
        // assigns.
        const auto chosen = std::find_if (items.begin(), items.end(), [&] (const ZoomItem& i) { return i.text == c.text; });
        ASSERT_NE (chosen, items.end());

        editor->fileMenuItemChosen (chosen->id);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (processor->getZoom(), c.zoom);
        // The panel's own bounds stay 800 x 600 while its bounds in the parent match the window,
        // which shows it is enlarged by a transform and not resized.
        EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
        EXPECT_EQ (editor->getPanel().getBoundsInParent(), editor->getLocalBounds());

        items = zoomItems (*editor);
        // Exactly one item is ticked: the one just chosen.
        for (const auto& item : items)
            EXPECT_EQ (item.ticked, item.text == c.text) << item.text;
    }

    closeEditor (*processor, editor);
}

// The corner and the hosts resize through the constrainer: from 75 % to
// 200 %, always 4:3; a size between the menu's steps ticks none.
TEST (PluginEditorZoom, AResizeStaysWithinTheLimitsAndTheShape)
{
    struct Case
    {
        juce::Rectangle<int> asked;
        int width, height;
    };

    // 2400 x 1800 (300 %) is clamped to 200 %, or 1600 x 1200. 400 x 300 (50 %) is raised to 75 %,
    // or 600 x 450. 1000 x 750 is a menu step. 1100 x 825 is 137.5 %, which is allowed but lies
    // between steps.
    const Case cases[] { { { 0, 0, 2400, 1800 }, 1600, 1200 },
                         { { 0, 0, 400, 300 }, 600, 450 },
                         { { 0, 0, 1000, 750 }, 1000, 750 },
                         { { 0, 0, 1100, 825 }, 1100, 825 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked.toString());
        // A fresh processor for each case, so every resize starts from 100 %.
        auto processor = makeProcessor (2, 2, 48000.0, 256);
        auto editor = openEditor (*processor);

        // setBoundsConstrained passes the asked bounds through the editor's constrainer, as a host
        // resize or a corner drag does.
        editor->setBoundsConstrained (c.asked);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // The zoom comes from the width over 800; for example, 600 / 800 = 0.75.
        EXPECT_FLOAT_EQ (processor->getZoom(), static_cast<float> (c.width) / 800.0f);
        EXPECT_EQ (editor->getPanel().getBoundsInParent(), editor->getLocalBounds());

        const auto between = c.width == 1100;
        for (const auto& item : zoomItems (*editor))
            EXPECT_EQ (item.ticked, ! between && item.text == juce::String (c.width / 8) + " %") << item.text;

        closeEditor (*processor, editor);
    }

    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto editor = openEditor (*processor);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    // 4 / 3 is the panel's 800 / 600.
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 4.0 / 3.0);

    // The corner the user drags: shown over the panel, at the bottom right.
    juce::Component* corner = nullptr;
    // If there were several corner components, the last one would be kept. The checks need only
    // one.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            corner = child;
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    EXPECT_EQ (corner->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());
    // A higher child index means the corner is painted and hit-tested above the panel, so it stays
    // reachable over the panel's controls.
    EXPECT_GT (editor->getIndexOfChildComponent (corner), editor->getIndexOfChildComponent (&editor->getPanel()));

    closeEditor (*processor, editor);
}

// The window opens at the zoom the processor holds: the one the project
// was saved with, read back by a fresh instance.
TEST (PluginEditorZoom, AProjectSavedAtAZoomOpensAtIt)
{
    // 0.75 lies below every menu step but inside the resize limits, so it checks that zooms which
    // are not menu steps also survive saving and loading.
    for (const auto zoom : { 1.5f, 2.0f, 0.75f })
    {
        SCOPED_TRACE (zoom);
        auto source = makeProcessor (2, 2, 48000.0, 256);
        {
            auto editor = openEditor (*source);
            // The zoom is set by resizing the editor, so this also shows that a resize reaches the
            // processor.
            editor->setBoundsConstrained ({ 0, 0, EditorZoom::widthFor (zoom), EditorZoom::heightFor (zoom) });
            // The editor is gone before the state is written, so the zoom must be held by the
            // processor itself.
            closeEditor (*source, editor);
        }

        juce::MemoryBlock state;
        source->getStateInformation (state);

        auto restored = makeProcessor (2, 2, 48000.0, 256);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        // The restored processor has the zoom before any editor exists.
        EXPECT_EQ (restored->getZoom(), zoom);

        auto editor = openEditor (*restored);
        // For example, roundToInt (800 * 0.75) gives 600.
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (800 * zoom));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (600 * zoom));
        closeEditor (*restored, editor);
    }
}

// Zoomed, a knob is where the zoom puts it: the editor finds it there, and
// at the zoom's position another control (or none) would be at 100 %.
TEST (PluginEditorZoom, AKnobIsFoundAtItsZoomedPosition)
{
    for (const auto zoom : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        auto processor = makeProcessor (2, 2, 48000.0, 256);
        // The zoom is set before the editor opens, so the editor opens already zoomed.
        processor->setZoom (zoom);
        auto editor = openEditor (*processor);
        editor->setVisible (true);   // hit-testing finds only what is visible

        for (const auto* name : { "mastSlider", "ampDrvSlider", "delAmSlider" })
        {
            auto& knob = control<FilmstripSlider> (editor->getPanel(), name);
            // getBounds is in the parent's coordinates, which the zoom transform does not change.
            const auto logical = knob.getBounds().getCentre();
            // For example, a centre of (100, 200) at a zoom of 1.5 becomes (150, 300).
            const auto zoomed = (logical.toFloat() * zoom).roundToInt();

            EXPECT_EQ (knobCentreInEditor (*editor, name), zoomed) << name;
            EXPECT_EQ (editor->getComponentAt (zoomed), &knob) << name;
            // At the unscaled point the knob is not found, which shows that hit-testing applies
            // the panel's transform.
            EXPECT_NE (editor->getComponentAt (logical), &knob) << name;
        }

        closeEditor (*processor, editor);
    }
}

// Zoomed, the window shows exactly what the panel draws on a display with
// that many pixels per unit, which takes the denser pictures (see the panel's
// own tests), and not the 100 % panel enlarged.
TEST (PluginEditorZoom, TheZoomedWindowDrawsThePanelAtThatDensity)
{
    for (const auto zoom : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        auto processor = makeProcessor (2, 2, 48000.0, 256);
        processor->setZoom (zoom);
        auto editor = openEditor (*processor);
        editor->getPanel().stopDisplayUpdates();   // no tick moves a control between the pictures

        const auto width = editor->getWidth(), height = editor->getHeight();
        // The editor snapshot includes the resize corner and the panel's transform.
        const auto window = editor->createComponentSnapshot (editor->getLocalBounds());

        // The panel is painted straight into a Graphics scaled by the zoom, so its own paint code
        // draws at the higher density.
        juce::Image denser (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (denser);
            g.addTransform (juce::AffineTransform::scale (zoom));
            editor->getPanel().paintEntireComponent (g, false);
        }

        juce::Image enlarged (juce::Image::ARGB, width, height, true);
        {
            // A 100 % snapshot stretched to the window size: a plain bitmap enlargement.
            const auto oneX = editor->getPanel().createComponentSnapshot ({ 0, 0, 800, 600 }, true, 1.0f);
            juce::Graphics g (enlarged);
            g.drawImage (oneX, 0, 0, width, height, 0, 0, 800, 600);
        }

        // The corner's resizer is drawn over the panel's bottom right.
        const juce::Rectangle<int> corner (width - 24, height - 24, 24, 24);
        long differentFromDenser = 0;
        double fromEnlarged = 0.0;
        long compared = 0;

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Only the window has the resize corner, so those pixels are left out of both
                // comparisons.
                if (corner.contains (x, y))
                    continue;

                const auto p = window.getPixelAt (x, y);
                const auto d = denser.getPixelAt (x, y);
                const auto e = enlarged.getPixelAt (x, y);

                // The window must match the densely drawn panel exactly, ARGB for ARGB.
                if (p.getARGB() != d.getARGB())
                    ++differentFromDenser;

                // The absolute differences of red, green and blue are summed, and three components
                // are counted per pixel, so the mean is per colour component on a 0..255 scale.
                fromEnlarged += std::abs (p.getRed() - e.getRed()) + std::abs (p.getGreen() - e.getGreen())
                              + std::abs (p.getBlue() - e.getBlue());
                compared += 3;
            }
        }

        EXPECT_EQ (differentFromDenser, 0);
        // A mean difference above 2 shows the window is not just the enlarged 100 % picture. At
        // 1.5, the 1,080,000 pixels minus the 576 corner pixels leave 1,079,424, which makes
        // 3,238,272 components.
        EXPECT_GT (fromEnlarged / static_cast<double> (compared), 2.0);

        closeEditor (*processor, editor);
    }
}
