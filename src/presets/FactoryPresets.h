#pragma once

#include "Preset.h"

#include <vector>

namespace velthorn::presets
{
    // The presets built into the program (the JSON files in factory/, read
    // from the binary's own data), always first in a preset list, in this
    // order: Clean, Crunch, High-Gain Lead, Wah Funk, Ambient Echo. Each is
    // level-matched with the default sound and keeps its output below full
    // scale (see tests/unit/presets).
    class FactoryPresets final
    {
    public:
        // Any thread. The factory presets, in their fixed order; read once.
        static const std::vector<Preset>& all();

        FactoryPresets() = delete;
    };
}
