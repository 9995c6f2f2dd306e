#pragma once

#include "Preset.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace velthorn::presets
{
    // The presets a Program Change selects from: the factory presets first,
    // then the ones added from files and folders, in the order they were
    // added; a folder's .json files come sorted by name, ignoring case (and
    // by the exact name where two differ only in case), so the numbers stay
    // the same from one run to the next.
    //
    // Program number n (0..127, as MIDI sends it) in bank b (Bank Select,
    // 0..127) picks entry b * 128 + n; a number with no entry picks nothing.
    class PresetList final
    {
    public:
        static constexpr int programsPerBank = 128;

        // Any thread. The factory presets alone.
        PresetList();

        // Any thread (one at a time per list). Adds the preset in `file`.
        // Returns the one-line reason it could not be read (it is then not
        // added), else an empty string; the warnings of its reading are
        // appended to `warnings`.
        std::string addFile (const juce::File& file, std::vector<std::string>& warnings);

        // Any thread (one at a time per list). Adds every .json file directly
        // in `folder`, sorted as above. The reasons for the files that could
        // not be read are appended to `problems` (those files are skipped);
        // returns a reason when the folder itself cannot be listed.
        std::string addFolder (const juce::File& folder, std::vector<std::string>& problems,
                               std::vector<std::string>& warnings);

        // Any thread. A file or a folder, whichever `path` names: see above.
        std::string add (const juce::File& path, std::vector<std::string>& problems, std::vector<std::string>& warnings);

        // Any thread. The .json files directly in `folder`, in list order.
        static std::vector<juce::File> presetFilesIn (const juce::File& folder);

        // Any thread. The entry a Program Change selects, or -1 for none.
        static int entryFor (int bank, int program) noexcept;

        // Any thread. Everything in list order.
        const std::vector<Preset>& entries() const noexcept { return presets; }

        // Any thread. The file each entry was read from, in list order; the
        // factory presets have none (an empty File).
        const std::vector<juce::File>& files() const noexcept { return sources; }

        // Any thread. Every entry's control values, in list order, as the
        // engine's setPrograms takes them.
        std::vector<Preset::Controls> controlValues() const;

    private:
        std::vector<Preset> presets;
        std::vector<juce::File> sources;
    };
}
