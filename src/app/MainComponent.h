#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioMidiHandler.h"
#include "ControlPanel.h"
#include "CountingAudioCallback.h"
#include "DeviceRecovery.h"
#include "EngineDeviceCallback.h"
#include "PanelHost.h"
#include "PresetLibrary.h"
#include "PresetMenu.h"

namespace velthorn::app
{
    // The main window's content and the audio device host. It owns the device
    // manager and the engine, opens the saved device setup at start-up, shows the
    // control panel over the whole window and sends every control move straight
    // to the engine. Message thread only.
    class MainComponent final : public juce::Component,
                                public ui::PanelHost,
                                public ui::PresetMenu::Host
    {
    public:
        // oversampling: the factor the engine runs its chain at (1, 2, 4 or 8),
        // fixed for the run; set before the first device starts.
        // startPreset: a preset to start with, by its name in the list or as
        // a file (empty: the default sound); a quality of its own applies
        // only when presetSetsQuality (no factor was asked for). One that
        // cannot be found or read is reported on standard error, and the app
        // starts on the default sound.
        explicit MainComponent (int oversampling = 1, const juce::String& startPreset = {}, bool presetSetsQuality = false);
        ~MainComponent() override;

        void resized() override;

        // PanelHost: the app has no automation to record, so only the value counts.
        void controlGestureBegan (int index) override;
        void controlChanged (int index, float value) override;
        void controlGestureEnded (int index) override;
        void fillFileMenu (juce::PopupMenu& menu) override;
        void fileMenuItemChosen (int itemId) override;
        void fillPresetsMenu (juce::PopupMenu& menu) override;
        void presetsMenuItemChosen (int itemId) override;
        // On the panel's 50 ms tick: follows the engine's Program Change
        // switches into the preset in use, and the title into the window.
        void engineValuesShown() override;

        // PresetMenu::Host: the engine's controls are the sound.
        presets::Preset::Controls currentControls() const override;
        int currentQuality() const override;
        void applyPreset (const presets::Preset& preset) override;
        void presetsChanged() override;

        // Whether a MIDI Program Change selects a preset (off unless the
        // user turned it on: the design ignores them), and whether control
        // change 0 is a Bank Select rather than the distortion's switch. Both
        // are kept in the settings file beside the device setup.
        void setProgramChangeSelectsPreset (bool shouldSelect);
        void setBankSelectOnCc0 (bool shouldSelectBank);

        // The user's presets, beside the settings file.
        static juce::File userPresetFolder();

        // The window title as it should read now: see PresetLibrary::title.
        juce::String presetTitle() const;

        // Runs the modal "Audio Settings" dialog, then saves the resulting device
        // setup at once rather than at exit - unless the settings file exists but
        // could not be read, which is then left as it is.
        void showAudioSettings();

        // Declared first so it is built before, and destroyed after, everything
        // else of the panel.
        juce::AudioDeviceManager deviceManager;
        std::unique_ptr<engine::AudioMidiHandler> audioMidiHandler;
        std::unique_ptr<ui::ControlPanel> controlPanel;

        presets::PresetLibrary presetLibrary { userPresetFolder() };
        ui::PresetMenu presetMenu { presetLibrary, *this };

    private:
        // Writes one setting now, unless the settings file could not be read.
        void saveSetting (const char* key, bool value);

        bool programChangeSelects = false;

        // The Program Change switches the title has followed so far.
        uint32_t switchesFollowed = 0;

        // The engine as a device callback and MIDI input callback.
        std::unique_ptr<EngineDeviceCallback> deviceCallback;
        // The audio callback the device manager calls: the engine's, with the
        // callbacks counted for the device recovery.
        std::unique_ptr<CountingAudioCallback> engineCallback;
        // Reopens the device when it comes back after dying under the app, and
        // the saved device when it appears after the app started.
        std::unique_ptr<DeviceRecovery> deviceRecovery;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
    };
}
