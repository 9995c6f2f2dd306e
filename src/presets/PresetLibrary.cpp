/*
 * Keeps the list of presets found in the user's folder and the preset currently in use, which
 * follows a selection, an opened file or a save. current holds that preset's name, controls and
 * file, with an empty file for a factory preset. isModified, entryInUse and title compare against
 * current, and save writes back over its file. rescan replaces the list whole, so entry numbers
 * follow the latest scan.
 */
#include "PresetLibrary.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>

namespace velthorn::presets
{
    namespace
    {
        // A control's value as the engine keeps it.
        float asHeld (std::size_t position, float value) noexcept
        {
            // Values are compared as the engine would hold them: a switch at 0.7 equals one at 0,
            // a knob at 1.3 equals one at 1, and a NaN knob counts as its default.
            if (velthorn::controls::table[position].isSwitch())
                return value >= 1.0f ? 1.0f : 0.0f;

            if (std::isnan (value))
                return velthorn::controls::table[position].defaultValue;

            return std::clamp (value, 0.0f, 1.0f);
        }
    }

    PresetLibrary::PresetLibrary (juce::File userFolder)
        : folder (std::move (userFolder))
    {
    }

    juce::File PresetLibrary::defaultUserFolder()
    {
        // Where the framework puts the app's settings file, as the app sets it up.
        juce::PropertiesFile::Options options;
        options.applicationName = "Velthorn";
        options.filenameSuffix = "settings";
        options.osxLibrarySubFolder = "Preferences";
        // The Presets folder sits beside the settings file these options name on each platform.
        return options.getDefaultFile().getSiblingFile ("Presets");
    }

    std::vector<std::string> PresetLibrary::rescan()
    {
        PresetList fresh;
        std::vector<std::string> problems;
        std::vector<std::string> warnings;

        // No folder yet: nothing saved, nothing to complain of.
        if (folder.isDirectory())
            if (auto error = fresh.addFolder (folder, problems, warnings); ! error.empty())
                problems.push_back (std::move (error));

        presets = std::move (fresh);
        return problems;
    }

    std::optional<Preset> PresetLibrary::select (int entry)
    {
        // An entry out of range returns nothing and leaves current as it was.
        if (entry < 0 || static_cast<std::size_t> (entry) >= presets.entries().size())
            return std::nullopt;

        followSwitch (entry);
        return presets.entries()[static_cast<std::size_t> (entry)];
    }

    PresetFile::Reading PresetLibrary::open (const juce::File& file)
    {
        auto reading = PresetFile::read (file);

        // current changes only on a successful read, so a refused file leaves the preset in use
        // untouched.
        if (reading.ok())
            current = Current { reading.preset.name, reading.preset.controls, file };

        return reading;
    }

    int PresetLibrary::find (const juce::String& name) const
    {
        const auto& entries = presets.entries();

        // The first entry whose name matches, ignoring case, wins; the result is -1 when none
        // matches.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (name.equalsIgnoreCase (juce::String (entries[i].name)))
                return static_cast<int> (i);

        return -1;
    }

    void PresetLibrary::followSwitch (int entry)
    {
        if (entry < 0 || static_cast<std::size_t> (entry) >= presets.entries().size())
            return;

        const auto& preset = presets.entries()[static_cast<std::size_t> (entry)];
        current = Current { preset.name, preset.controls, presets.files()[static_cast<std::size_t> (entry)] };
    }

    std::string PresetLibrary::save (const Preset::Controls& controls, int quality)
    {
        if (! canSave())
            return "a factory preset cannot be saved over; use Save As";

        Preset preset { current->name, controls, quality };

        if (auto error = PresetFile::write (preset, current->file); ! error.empty())
            return error;

        // The held controls are updated only after a successful write, so a failed save still
        // shows the preset as modified.
        current->controls = controls;
        return {};
    }

    std::string PresetLibrary::saveAs (const juce::File& file, const Preset::Controls& controls, int quality)
    {
        // A name with no extension gets .json, and the preset is named after the file: for
        // example, "Lead.json" gives "Lead".
        const auto target = file.getFileExtension().isEmpty() ? file.withFileExtension ("json") : file;

        if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
            return "cannot make the folder '" + target.getParentDirectory().getFullPathName().toStdString()
                   + "': " + made.getErrorMessage().toStdString();

        Preset preset { target.getFileNameWithoutExtension().toStdString(), controls, quality };

        if (auto error = PresetFile::write (preset, target); ! error.empty())
            return error;

        current = Current { preset.name, controls, target };
        // Rescanning makes the new file appear in the list; any problems from that scan are not
        // reported here.
        rescan();
        return {};
    }

    bool PresetLibrary::isModified (const Preset::Controls& controls) const noexcept
    {
        if (! current.has_value())
            return false;

        for (std::size_t i = 0; i < controls.size(); ++i)
            if (asHeld (i, controls[i]) != asHeld (i, current->controls[i]))
                return true;

        return false;
    }

    int PresetLibrary::entryInUse() const
    {
        if (! current.has_value())
            return -1;

        const auto& entries = presets.entries();
        const auto& files = presets.files();

        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            // A user preset is its file; a factory one its name.
            const bool same = current->file != juce::File() ? files[i] == current->file
                                                             : files[i] == juce::File() && entries[i].name == current->name;
            if (same)
                return static_cast<int> (i);
        }

        return -1;
    }

    juce::String PresetLibrary::title (const Preset::Controls& controls) const
    {
        if (! current.has_value())
            return "Velthorn";

        // For example, the title is "Velthorn - Crunch *" when the controls differ from the preset
        // in use, and just "Velthorn" when no preset is in use.
        return "Velthorn - " + juce::String (current->name) + (isModified (controls) ? " *" : "");
    }
}
