#pragma once

#include "ControlTable.h"

#include <array>
#include <string>

namespace velthorn::presets
{
    // A sound: every control's value as stored (a knob's level in 0..1, a
    // switch's 0 or 1), in the control table's order, and the quality (the
    // factor the chain runs oversampled at: 1, 2, 4 or 8), under a name.
    //
    // The quality cannot change at a sample (a new factor starts the chain
    // afresh), so a Program Change switches the controls only; a program
    // that starts with a preset (the renderer's --preset) takes its quality
    // too. Plain data: any thread.
    struct Preset final
    {
        using Controls = std::array<float, velthorn::controls::numControls>;

        std::string name;
        Controls controls = defaultControls();
        int quality = 1;

        // Any thread. Every control at its default, as a fresh engine starts.
        static Controls defaultControls() noexcept
        {
            Controls values {};

            for (std::size_t i = 0; i < velthorn::controls::numControls; ++i)
                values[i] = velthorn::controls::table[i].defaultValue;

            return values;
        }

        // Any thread. The factors the chain runs at.
        static constexpr bool isSupportedQuality (int factor) noexcept
        {
            return factor == 1 || factor == 2 || factor == 4 || factor == 8;
        }
    };
}
