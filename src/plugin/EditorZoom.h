#pragma once

#include "ControlTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace velthorn::plugin
{
    // How large the plugin's window shows the 800 x 600 panel: many LV2 hosts
    // pass no display scale, so the user zooms the panel instead. The panel
    // keeps its 800 x 600 units and is drawn scaled, so the window keeps the
    // panel's 4:3 shape at every zoom. A zoom is the window's width over 800.
    //
    // Every function is pure: any thread.
    struct EditorZoom final
    {
        static constexpr float smallest = 0.75f;
        static constexpr float largest = 2.0f;
        static constexpr float standard = 1.0f;

        // The zooms the File menu offers, in its order.
        static constexpr std::array<float, 4> menuSteps { 1.0f, 1.25f, 1.5f, 2.0f };

        static constexpr int panelWidth = controls::panelWidth;
        static constexpr int panelHeight = controls::panelHeight;

        // The window's size at a zoom (taken within the limits first).
        static int widthFor (float zoom) noexcept  { return juce::roundToInt (static_cast<float> (panelWidth) * clamped (zoom)); }
        static int heightFor (float zoom) noexcept { return juce::roundToInt (static_cast<float> (panelHeight) * clamped (zoom)); }

        // The zoom a window of that size shows the whole panel at, within the
        // limits (a host that does not keep the shape gets the panel whole).
        static float forSize (int width, int height) noexcept
        {
            return clamped (juce::jmin (static_cast<float> (width) / static_cast<float> (panelWidth),
                                        static_cast<float> (height) / static_cast<float> (panelHeight)));
        }

        // The zoom within the limits; not finite: the standard size.
        static float clamped (float zoom) noexcept
        {
            return std::isfinite (zoom) ? juce::jlimit (smallest, largest, zoom) : standard;
        }
    };
}
