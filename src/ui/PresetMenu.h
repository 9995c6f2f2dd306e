#pragma once

#include "PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velthorn::ui
{
    // The Presets menu of the panel, for the app and the plugin alike: the
    // presets numbered as a Program Change selects them (the factory ones,
    // then the user's), the one in use ticked, then Save, Save As..., Open...
    // and Show Folder. What a choice does to the sound is the host's: the
    // menu hands it the preset to apply. Message thread only.
    class PresetMenu final
    {
    public:
        // What the menu asks of whoever owns the sound.
        class Host
        {
        public:
            virtual ~Host() = default;

            // Every control as it is now, in the control table's order.
            virtual presets::Preset::Controls currentControls() const = 0;

            // The quality (oversampling factor) a saved preset records.
            virtual int currentQuality() const = 0;

            // Sets every control of `preset` (not its quality: that cannot
            // change while the sound runs).
            virtual void applyPreset (const presets::Preset& preset) = 0;

            // The list, or the preset in use, has changed (a new file, a
            // choice): time to give the engine the new list and to retitle.
            virtual void presetsChanged() = 0;
        };

        // The item ids the menu uses: 1 to 9 for its commands, and from
        // firstPresetItem on for the presets. A host adding items of its own
        // keeps to 10..999.
        static constexpr int firstPresetItem = 1000;

        // Both must outlive the menu.
        PresetMenu (presets::PresetLibrary& library, Host& host);
        ~PresetMenu();

        // Reads the list afresh and fills `menu` with it and the commands.
        void fill (juce::PopupMenu& menu);

        // Acts on a chosen item; false when the id is not the menu's.
        bool itemChosen (int itemId);

        // Loads entry `entry` of the list (a menu choice, or a preset named
        // at start); false when there is no such entry.
        bool load (int entry);

        // Loads a preset file; returns the one-line reason it could not be
        // read (the sound then stays), else an empty string. Warnings (a
        // control left out, one unknown) go to `warnings`.
        std::string loadFile (const juce::File& file, std::vector<std::string>& warnings);

        // The commands, also for the tests, which cannot click through the
        // framework's file dialogs: each returns the reason it failed, or an
        // empty string.
        std::string save();
        std::string saveAs (const juce::File& file);

    private:
        enum Command
        {
            saveItem = 1,
            saveAsItem,
            openItem,
            showFolderItem
        };

        void chooseFileToSave();
        void chooseFileToOpen();
        void showFolder();

        // Tells the user what went wrong, without a modal loop.
        static void report (const juce::String& what, const std::string& reason);

        presets::PresetLibrary& library;
        Host& host;
        // The file dialog open now, kept until its answer arrives.
        std::unique_ptr<juce::FileChooser> chooser;

        JUCE_DECLARE_NON_COPYABLE (PresetMenu)
    };
}
