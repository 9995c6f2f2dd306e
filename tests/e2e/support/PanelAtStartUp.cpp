/*
 * Works out which frame of which strip picture each image-drawn control shows once the engine's
 * start-up values are displayed, and composes the whole panel from them. controlsAtStartUp builds
 * the one table everything else reads: panel bounds, strip and frame, with frames from
 * frameShownFor or switchFrame. artworkAtStartUp paints that table into a PanelArtwork of the
 * requested density, optionally swapping one control's frame. knobsWithTheirCaptions derives
 * enlarged areas from the same table.
 */
#include "PanelAtStartUp.h"

#include "MainPanelLayout.h"

#include <algorithm>
#include <cmath>

namespace e2e
{
    namespace
    {
        using Strip = PanelArtwork::Strip;

        // Mirrors the value the panel's slider holds after the display timer has set it, before it
        // is turned into a frame.
        double shownValue (float engineValue, double maximum)
        {
            // Rounds half up to the nearest 0.01, which also drops float-to-double noise: 0.6f
            // widens to 0.60000002, /0.01 gives about 60.000002, +0.5 and floor give 60, so 0.6
            // results.
            const double stepped = 0.01 * std::floor (static_cast<double> (engineValue) / 0.01 + 0.5);
            // Keeps the stepped value within the slider's range 0 to maximum, so an engine value
            // past either end shows the end frame.
            return std::clamp (stepped, 0.0, maximum);
        }
    }

    int frameShownFor (float engineValue, double maximum, PanelArtwork::Strip strip)
    {
        // The frame count differs per strip, so the same value can map to different frames on a
        // large knob, a small knob, the pedal or the meter.
        return PanelArtwork::frameForValue (shownValue (engineValue, maximum), maximum, PanelArtwork::frameCount (strip));
    }

    int switchFrame (bool on)
    {
        return on ? 0 : 1;
    }

    std::vector<ControlLook> controlsAtStartUp()
    {
        // Each float is the engine value the control is expected to show at start-up. The meter
        // alone has a maximum of 1.33, so its 0.0 sits at the bottom of a wider range.
        return {
            { "distGainSlider", panel::distGainSlider, Strip::largeKnob, frameShownFor (0.6f, 1.0, Strip::largeKnob) },
            { "ampDrvSlider", panel::ampDrvSlider, Strip::largeKnob, frameShownFor (0.7f, 1.0, Strip::largeKnob) },
            { "delAmSlider", panel::delAmSlider, Strip::largeKnob, frameShownFor (0.5f, 1.0, Strip::largeKnob) },
            { "mastSlider", panel::mastSlider, Strip::largeKnob, frameShownFor (0.6f, 1.0, Strip::largeKnob) },
            { "distFreqSlider", panel::distFreqSlider, Strip::smallKnob, frameShownFor (0.4f, 1.0, Strip::smallKnob) },
            { "ampLoSlider", panel::ampLoSlider, Strip::smallKnob, frameShownFor (0.5f, 1.0, Strip::smallKnob) },
            { "delTmeSlider", panel::delTmeSlider, Strip::smallKnob, frameShownFor (0.5f, 1.0, Strip::smallKnob) },
            { "ampMidSlider", panel::ampMidSlider, Strip::smallKnob, frameShownFor (0.5f, 1.0, Strip::smallKnob) },
            { "ampHiSlider", panel::ampHiSlider, Strip::smallKnob, frameShownFor (0.5f, 1.0, Strip::smallKnob) },
            { "wahFreqSlider", panel::wahFreqSlider, Strip::wahPedal, frameShownFor (1.0f, 1.0, Strip::wahPedal) },
            { "wahResSlider", panel::wahResSlider, Strip::smallKnob, frameShownFor (0.3f, 1.0, Strip::smallKnob) },
            { "wahGainSlider", panel::wahGainSlider, Strip::smallKnob, frameShownFor (0.7f, 1.0, Strip::smallKnob) },
            { "outputLevelSlider", panel::outputLevelSlider, Strip::meter, frameShownFor (0.0f, 1.33, Strip::meter) },
            { "distButton", panel::distButton, Strip::switches, switchFrame (false) },
            { "ampButton", panel::ampButton, Strip::switches, switchFrame (true) },
            { "delButton", panel::delButton, Strip::switches, switchFrame (false) },
            { "mastButton", panel::mastButton, Strip::switches, switchFrame (true) },
            { "wahButton", panel::wahButton, Strip::switches, switchFrame (false) },
        };
    }

    PanelArtwork artworkAtStartUp (std::optional<FrameOverride> change, int density)
    {
        PanelArtwork artwork (density);

        for (const auto& control : controlsAtStartUp())
        {
            // An override is matched by the top-left corner of the bounds alone. When no control
            // has that corner, every control keeps its start-up frame.
            const bool changed = change.has_value() && change->bounds.x == control.bounds.x
                                 && change->bounds.y == control.bounds.y;
            // Controls are drawn in list order, so a later one paints over an earlier one wherever
            // they overlap.
            artwork.drawFrame (control.strip, changed ? change->frame : control.frame, control.bounds);
        }

        return artwork;
    }

    std::vector<Rectangle> knobsWithTheirCaptions()
    {
        std::vector<Rectangle> areas;

        for (const auto& control : controlsAtStartUp())
            if (control.strip == Strip::largeKnob || control.strip == Strip::smallKnob)
                areas.push_back ({ control.bounds.x - 12, control.bounds.y - 24, control.bounds.width + 24, control.bounds.height + 36 });

        return areas;
    }
}
