#pragma once

#include "ControlPanel.h"
#include "PanelHost.h"
#include "PresetLibrary.h"
#include "PresetMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velthorn::plugin
{
    class VelthornProcessor;

    // The plugin's window: the app's 800 x 600 control panel over the plugin's
    // engine. A control moved on the panel becomes host automation (gesture
    // begin, value, gesture end); the File menu offers About and the window's
    // zoom, since the host owns the audio device; the Presets menu is the app's.
    //
    // The window is resizable, by its corner, by the host or through the Zoom
    // menu, from 75 % to 200 % of 800 x 600 and always 4:3 (see EditorZoom).
    // The panel stays 800 x 600 units and is drawn scaled, so its controls are
    // where they always are in its own units and its pictures pick their denser
    // artwork from the pixels they are drawn on. The window opens at the zoom the
    // processor holds (the project's) and every resize updates it there.
    class VelthornEditor final : public juce::AudioProcessorEditor,
                                 public ui::PanelHost,
                                 public ui::PresetMenu::Host
    {
    public:
        // Message thread.
        explicit VelthornEditor (VelthornProcessor& processor);
        // Message thread. Closes the About window if it is open.
        ~VelthornEditor() override;

        // Message thread.
        void resized() override;

        // Message thread: the panel, for tests that move its controls.
        ui::ControlPanel& getPanel() noexcept { return panel; }

        // Message thread: the About window while it is open, else null.
        juce::Component* getAboutWindow() const noexcept { return aboutWindow.getComponent(); }

        // The File menu's items: About, then the Zoom submenu's items, one per
        // EditorZoom::menuSteps entry in its order.
        static constexpr int aboutItem = 1;
        static constexpr int firstZoomItem = 100;

        // PanelHost, message thread: what the panel reports.
        void controlGestureBegan (int index) override;
        void controlChanged (int index, float value) override;
        void controlGestureEnded (int index) override;
        void fillFileMenu (juce::PopupMenu& menu) override;
        void fileMenuItemChosen (int itemId) override;
        void fillPresetsMenu (juce::PopupMenu& menu) override;
        void presetsMenuItemChosen (int itemId) override;

        // PresetMenu::Host, message thread: a preset loaded from the panel's
        // menu moves every control as the user would, through the host's
        // parameters (one gesture each), so the host records it.
        presets::Preset::Controls currentControls() const override;
        int currentQuality() const override;
        void applyPreset (const presets::Preset& preset) override;
        // The list just read becomes the one Program Changes select from.
        void presetsChanged() override;

        // Message thread: the Presets menu, for the tests.
        ui::PresetMenu& getPresetMenu() noexcept { return presetMenu; }

    private:
        // Message thread: the host parameter for an engine index, or null.
        juce::AudioProcessorParameter* parameterFor (int engineIndex) const;

        // Message thread: opens the About box without a modal loop, which would
        // block the host's own event handling.
        void showAbout();

        // Message thread: the menu's zoom item that the window is at, or 0.
        int currentZoomItem() const;

        VelthornProcessor& processor;
        ui::ControlPanel panel;
        juce::Component::SafePointer<juce::DialogWindow> aboutWindow;
        // The user's presets are the app's: the same folder.
        presets::PresetLibrary presetLibrary { presets::PresetLibrary::defaultUserFolder() };
        ui::PresetMenu presetMenu { presetLibrary, *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelthornEditor)
    };
}
