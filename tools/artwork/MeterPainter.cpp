/*
 * Draws the meter strip one frame at a time from a signed-distance rail shape plus lamps shaded by
 * LampPainter. lampLevel turns the frame index into a brightness for each lamp; renderStrip
 * composes the shadow, the rail, the lamp wells, the lamps and finally all the halos inside a
 * single 5 × 5 oversampled shader per frame, then fades each frame's border.
 */
#include "MeterPainter.h"

#include "LampPainter.h"
#include "Shading.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace velthorn::artwork
{

double MeterPainter::lampLevel (int lamp, int frame, int frames) noexcept
{
    // The number of lit lamps rises linearly to lampCount in the last frame; frames must be at
    // least 2. With 31 frames, frame 1 gives 0.333, so lamp 0 glows at a third of its brightness.
    const auto litLamps = static_cast<double> (frame) * lampCount / (frames - 1);
    return std::clamp (litLamps - lamp, 0.0, 1.0);
}

Canvas MeterPainter::renderStrip (int width, int height, int frames, int scale) const
{
    Canvas canvas (width, height * frames, scale);

    const auto cx = width * 0.5;
    // The corner radius equals the half width, so the rail ends in full semicircles.
    const auto railHalfWidth = 8.0, railHalfHeight = height * 0.5 - 3.5;
    const auto margin = 8.0;
    // Lamp spacing that puts lamp 0 and the top lamp each one margin from the ends; for a height
    // of 200 the pitch is (200 − 16) / 9 ≈ 20.4.
    const auto pitch = (height - 2.0 * margin) / (lampCount - 1);
    const LampPainter lamp (3.25, 1.05);

    const auto rail = [=] (double x, double y)
    {
        return shapes::roundedRect (x, y, railHalfWidth, railHalfHeight, railHalfWidth);
    };

    for (int frame = 0; frame < frames; ++frame)
    {
        const auto top = frame * height;
        const auto cy = top + height * 0.5;

        double levels[lampCount];

        for (int k = 0; k < lampCount; ++k)
            levels[k] = lampLevel (k, frame, frames);

        // Lamp 0 sits at the bottom, and higher indices climb the column.
        const auto lampCentreY = [=] (int k) { return top + height - margin - k * pitch; };
        const auto hueOf = [] (int k)
        {
            return k >= lampCount - redLamps ? LampPainter::Hue::red : LampPainter::Hue::yellow;
        };

        canvas.paint ({ 0, top, width, height }, 5, [&] (double x, double y)
        {
            const auto px = x - cx, py = y - cy;

            // Shadow of the rail on the panel.
            const auto shadowDistance = rail (px - 0.6, py - 1.0);
            // The shadow is the rail shape shifted down and right, blurred across its edge, at
            // most half opaque.
            Rgba result = Rgba::withAlpha (Rgb (0.0), 0.5 * (1.0 - smoothstep (-1.2, 1.4, shadowDistance)));

            const auto d = rail (px, py);

            if (d <= 0.0)
            {
                // Black anodised rail with a rounded edge.
                double gx, gy;
                shapes::gradient (rail, px, py, gx, gy);
                // Only the outer 1.6 units inside the rail tilt the normal; deeper inside, clamp01
                // gives a tilt of 0 and the face stays flat.
                const auto tilt = std::asin (clamp01 ((d + 1.6) / 1.6)) * 0.9;
                const auto n = shading::tiltedNormal (gx, gy, tilt);
                auto c = shading::satin (n, Rgb (0.055, 0.057, 0.062), 0.35, 30.0);
                c = c + shading::environment ((-shading::viewDirection()).reflectedAbout (n)) * 0.06;
                result = Rgba::opaque (shading::toneMap (c));
            }

            // Lamps and then their halos, so light spills over the rail and the panel.
            for (int k = 0; k < lampCount; ++k)
            {
                const auto ly = y - lampCentreY (k);

                // Skips lamps whose rows are out of reach, so each sample only shades the lamp it
                // can touch.
                if (std::abs (ly) <= lamp.getOuterRadius() + 0.5)
                {
                    // Each lamp sits in a shallow well: a dark ring around its bezel.
                    const auto r = std::sqrt (px * px + ly * ly);
                    const auto well = 1.0 - smoothstep (lamp.getOuterRadius(), lamp.getOuterRadius() + 0.6, r);

                    // The well darkens only the rail, never the panel outside it.
                    if (d <= 0.0)
                        result = Rgba::withAlpha (Rgb (0.0), 0.6 * well).over (result);

                    result = lamp.shade (px, ly, hueOf (k), levels[k]).over (result);
                }
            }

            // Halos are added after every lamp has been drawn, so one lamp's glow also spills over
            // its neighbours rather than being covered by them.
            for (int k = 0; k < lampCount; ++k)
                result = lamp.halo (px, y - lampCentreY (k), hueOf (k), levels[k]).over (result);

            return result;
        });
    }

    // Fading each frame's border keeps the rail's shadow and the halos from ending in a hard edge
    // at the control's bounds.
    canvas.fadeFrameBorders (height, 1.5);
    return canvas;
}

} // namespace velthorn::artwork
