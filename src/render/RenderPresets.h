#pragma once

#include "Preset.h"
#include "RenderOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace velthorn::render
{
    // The presets a render uses: the one it starts from (--preset) and the list
    // its MIDI file's Program Changes select from (--presets, after the factory
    // presets), read before anything is rendered, so that a preset that cannot
    // be read stops the render before the output is touched.
    struct RenderPresets final
    {
        // Main thread. Reads the files `options` names (relative to the working
        // directory or absolute). Returns a one-line reason naming the file on
        // the first that cannot be read, else an empty string.
        static std::string load (const RenderOptions& options, RenderPresets& result);

        std::optional<velthorn::presets::Preset> start;      // --preset
        bool hasList = false;                                 // any --presets
        std::vector<velthorn::presets::Preset::Controls> programs;   // in list order
        std::vector<std::string> warnings;                    // what the files' reading repaired
    };
}
