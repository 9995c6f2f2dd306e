/*
 * Reads the --preset file and then each --presets path into a local value, and moves it into
 * `result` only once every file has been read. On the first failure it returns that file's message
 * and leaves `result` as the caller had it. Warnings from the start preset come first, and the
 * list's reads append theirs after.
 */
#include "RenderPresets.h"

#include "PresetFile.h"
#include "PresetList.h"

namespace velthorn::render
{
    namespace
    {
        juce::File fileAt (const std::string& path)
        {
            // A relative path resolves against the working directory at the moment of the call.
            return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
        }
    }

    std::string RenderPresets::load (const RenderOptions& options, RenderPresets& result)
    {
        // Kept apart from `result` until the end, so an early return cannot leave a half-filled
        // value behind.
        RenderPresets presets;
        using velthorn::presets::PresetFile;
        using velthorn::presets::PresetList;

        if (! options.presetPath.empty())
        {
            auto reading = PresetFile::read (fileAt (options.presetPath));

            if (! reading.ok())
                return reading.error;

            presets.warnings = std::move (reading.warnings);
            presets.start = std::move (reading.preset);
        }

        if (! options.presetListPaths.empty())
        {
            PresetList list;
            std::vector<std::string> problems;

            // `problems` persists across paths, so this check after each add stops at the first
            // file that reported one, before any later path is added.
            for (const auto& path : options.presetListPaths)
            {
                // On the command line, a file that cannot be read is a mistake
                // to fix, not one to play around: the numbers after it would
                // all move.
                if (auto error = list.add (fileAt (path), problems, presets.warnings); ! error.empty())
                    return error;

                if (! problems.empty())
                    return problems.front();
            }

            presets.hasList = true;
            presets.programs = list.controlValues();
        }

        result = std::move (presets);
        return {};
    }
}
