/*
 * Builds the numbered preset list that Program Change picks from. The constructor seeds it with
 * the factory presets, each paired with an empty source file. addFile, addFolder and add then
 * append presets read through PresetFile, and they keep presets and sources the same length, so an
 * index into one finds its match in the other.
 */
#include "PresetList.h"

#include "FactoryPresets.h"
#include "PresetFile.h"

#include <algorithm>

namespace velthorn::presets
{
    // Sizing sources to the factory count gives each factory preset an empty File; this depends on
    // presets being declared before sources, so it is filled first.
    PresetList::PresetList()
        : presets (FactoryPresets::all()),
          sources (presets.size())
    {
    }

    std::string PresetList::addFile (const juce::File& file, std::vector<std::string>& warnings)
    {
        auto reading = PresetFile::read (file);

        // A failed reading adds nothing to either vector and leaves warnings untouched.
        if (! reading.ok())
            return reading.error;

        warnings.insert (warnings.end(), reading.warnings.begin(), reading.warnings.end());
        presets.push_back (std::move (reading.preset));
        // Pushed together with the preset so both vectors stay in step.
        sources.push_back (file);
        return {};
    }

    std::vector<juce::File> PresetList::presetFilesIn (const juce::File& folder)
    {
        std::vector<juce::File> found;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (entry.getFile().getFileExtension().equalsIgnoreCase (".json") && ! entry.isHidden())
                found.push_back (entry.getFile());

        std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
        {
            const auto& nameA = a.getFileName();
            const auto& nameB = b.getFileName();
            const auto folded = nameA.compareIgnoreCase (nameB);
            // Case-insensitive order first, exact order only as a tie-break: "Bass.json" sorts
            // before "bass.json" because 'B' precedes 'b'.
            return folded != 0 ? folded < 0 : nameA.compare (nameB) < 0;
        });

        return found;
    }

    std::string PresetList::addFolder (const juce::File& folder, std::vector<std::string>& problems,
                                       std::vector<std::string>& warnings)
    {
        // A missing folder returns its reason here, without adding anything to problems.
        if (! folder.isDirectory())
            return "preset folder '" + folder.getFullPathName().toStdString() + "' is not a folder";

        for (const auto& file : presetFilesIn (folder))
            if (auto error = addFile (file, warnings); ! error.empty())
                problems.push_back (std::move (error));

        return {};
    }

    std::string PresetList::add (const juce::File& path, std::vector<std::string>& problems,
                                 std::vector<std::string>& warnings)
    {
        if (path.isDirectory())
            return addFolder (path, problems, warnings);

        return addFile (path, warnings);
    }

    int PresetList::entryFor (int bank, int program) noexcept
    {
        // For bank 1, program 5 this gives 133; the result is not checked against the list's size.
        if (bank < 0 || bank > 127 || program < 0 || program > 127)
            return -1;

        return bank * programsPerBank + program;
    }

    std::vector<Preset::Controls> PresetList::controlValues() const
    {
        std::vector<Preset::Controls> values;
        values.reserve (presets.size());

        for (const auto& preset : presets)
            values.push_back (preset.controls);

        return values;
    }
}
