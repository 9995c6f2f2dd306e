#pragma once

#include "Preset.h"
#include "PresetFile.h"
#include "PresetList.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace velthorn::presets
{
    // The presets a player picks from in a window, and the one in use: the
    // factory presets, then the .json files of the user's preset folder
    // (sorted by name, as PresetList numbers them for Program Change), read
    // afresh whenever the list is shown, so a file copied in by hand appears.
    //
    // It keeps the preset last loaded, saved or switched to, to name it and
    // to tell whether the sound has moved away from it since; it never sets
    // a sound itself: whoever loads a preset applies what it hands back.
    // One thread (the message thread).
    class PresetLibrary final
    {
    public:
        // The preset in use.
        struct Current
        {
            std::string name;
            Preset::Controls controls {};
            // Where it is kept: Save writes there. None for a factory preset.
            juce::File file;
        };

        // The folder need not exist; Save As makes it.
        explicit PresetLibrary (juce::File userFolder);

        const juce::File& userFolder() const noexcept { return folder; }

        // Any thread. The user's preset folder, beside the app's settings
        // file: ~/.Velthorn/Presets, or %APPDATA%\Velthorn\Presets on Windows.
        static juce::File defaultUserFolder();

        // Reads the list afresh. Returns the one-line reasons for the user
        // files that could not be read (they are left out).
        std::vector<std::string> rescan();

        const PresetList& list() const noexcept { return presets; }

        // Entry `entry` of the list, which becomes the one in use; nothing
        // (and no change) for a number with no entry.
        std::optional<Preset> select (int entry);

        // A preset file from anywhere, which becomes the one in use if it can
        // be read; the reading says why not otherwise (the one in use stays).
        PresetFile::Reading open (const juce::File& file);

        // The entry whose name is `name` (ignoring case), or -1.
        int find (const juce::String& name) const;

        // Program Change: the engine has switched to entry `entry`, which
        // becomes the one in use.
        void followSwitch (int entry);

        // Writes the sound `controls`, at `quality`, over the file of the
        // preset in use, which keeps its name. Returns the reason on failure;
        // a factory preset, or none in use, has nowhere to go.
        std::string save (const Preset::Controls& controls, int quality);

        // Writes the sound to `file` (".json" is added when it has no
        // extension), under the file's name, and makes it the one in use.
        // The folder is made first when needed. Returns the reason on failure.
        std::string saveAs (const juce::File& file, const Preset::Controls& controls, int quality);

        // Whether Save has a file to write.
        bool canSave() const noexcept { return current.has_value() && current->file != juce::File(); }

        const std::optional<Current>& inUse() const noexcept { return current; }

        // Whether `controls` differ from the preset in use, compared as the
        // engine holds them (a switch is on from 1, a level clamped into
        // 0..1); false with none in use.
        bool isModified (const Preset::Controls& controls) const noexcept;

        // The entry of the preset in use in the list, or -1.
        int entryInUse() const;

        // The window's title: "Velthorn", then " - " and the name of the
        // preset in use, marked with " *" when the sound has moved since.
        juce::String title (const Preset::Controls& controls) const;

    private:
        juce::File folder;
        PresetList presets;
        std::optional<Current> current;
    };
}
