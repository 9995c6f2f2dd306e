#pragma once

#include "PanelArtwork.h"
#include "ScreenGeometry.h"

#include <optional>
#include <vector>

namespace e2e
{
    // The main panel as the app shows it once its display timer has shown
    // the engine's start-up values: which frame of which picture each
    // image-drawn control shows, and the composition of all of them. Shared
    // by the tests of the Linux app and of Velthorn.exe. Test thread only.

    // Test thread: the frame a knob, pedal or meter shows for an engine
    // value: the display timer sets it on a slider with a 0.01 step, which
    // rounds it to the nearest step.
    int frameShownFor (float engineValue, double maximum, PanelArtwork::Strip strip);

    // Test thread: the first frame of a switch picture shows it on, the
    // second off.
    int switchFrame (bool on);

    struct ControlLook
    {
        const char* name;
        Rectangle bounds;
        PanelArtwork::Strip strip;
        int frame;
    };

    // Test thread: every image-drawn control in stacking order, showing the
    // engine's start-up values.
    std::vector<ControlLook> controlsAtStartUp();

    // One control showing another frame instead of its start-up one.
    struct FrameOverride
    {
        Rectangle bounds;
        int frame;
    };

    // Test thread: the panel at its start-up values, or with one control
    // changed, from the pictures of `density` pixels per unit.
    PanelArtwork artworkAtStartUp (std::optional<FrameOverride> change = std::nullopt, int density = 1);

    // Test thread: where a round knob's caption, scale and knob are, in
    // panel units: the finest lettering and lines of the panel.
    std::vector<Rectangle> knobsWithTheirCaptions();
}
