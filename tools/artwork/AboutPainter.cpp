/*
 * Paints the 400 x 400 about picture as layers on one Canvas, in the order render calls them: the
 * tolex backdrop, the logo and tagline, the knob with its scale, then the chain plate with its ink
 * and lamps. Per-pixel layers go through Canvas::paint with a shading function of logical
 * coordinates. Lettering, ticks and arrows are drawn in white with JUCE Graphics into mask images
 * set to logical units, then tinted onto the canvas with paintMask. The constants below are shared
 * by the layers, and textArea ties the backdrop to where the about panel lays its text.
 */
#include "AboutPainter.h"

#include "FontBook.h"
#include "KnobPainter.h"
#include "LampPainter.h"
#include "Materials.h"
#include "Shading.h"
#include "Shapes.h"
#include "TextMask.h"

#include <algorithm>
#include <cmath>

namespace velthorn::artwork
{

namespace
{
    // Side of the square picture in logical units; the header's render multiplies it by `scale`
    // pixels per unit.
    constexpr int size = 400;
    // The plate spans x 16..384 and y 262..380, leaving 16 units at each side; its centre is (200,
    // 321).
    const juce::Rectangle<int> chainPlate { 16, 262, 368, 118 };
    // With radius 56 the knob spans x 262..374 and y 94..206, clear of textArea, which ends at x
    // 250.
    const juce::Point<double> knobCentre { 318.0, 150.0 };
    constexpr double knobRadius = 56.0;
}

AboutPainter::AboutPainter (const FontBook& f) : fonts (f) {}

juce::Rectangle<int> AboutPainter::textArea() noexcept
{
    // paintBackdrop smooths and darkens this rectangle (centre 130, 147.5; half sizes 120 and
    // 52.5), so the two must stay in step.
    return { 10, 95, 240, 105 };
}

Canvas AboutPainter::render (int scale) const
{
    // The call order is the layering order, so the backdrop must come first and the chain's lamps,
    // painted last, lie over its ink.
    Canvas canvas (size, size, scale);
    paintBackdrop (canvas);
    paintLogo (canvas);
    paintKnob (canvas);
    paintChain (canvas);
    return canvas;
}

void AboutPainter::paintBackdrop (Canvas& canvas) const
{
    const auto calm = textArea().toDouble();

    canvas.paint ({ 0, 0, size, size }, 1, [calm] (double x, double y)
    {
        auto c = materials::tolex (x + 913.0, y + 417.0);

        // A pool of light from the top left, dark at the far corners.
        const auto dx = (x - 90.0) / 420.0, dy = (y - 40.0) / 420.0;
        // Worked: at (90, 40) the distance is 0 and the factor 1.25; at the corner (400, 400) dx ≈
        // 0.74 and dy ≈ 0.86, the distance clamps to 1 and the factor is 0.6.
        c = c * (1.25 - 0.65 * std::min (1.0, std::sqrt (dx * dx + dy * dy)));

        // Behind the text the grain is smoothed out to an even, dark ground.
        const auto inside = -shapes::roundedRect (x - calm.getCentreX(), y - calm.getCentreY(),
                                                  calm.getWidth() * 0.5, calm.getHeight() * 0.5, 8.0);
        // roundedRect is positive outside its shape, so `inside` is positive within the text area;
        // `plain` rises from 0 six units outside the edge to 1 ten units in, and the mix goes at
        // most 55% of the way to the dark ground.
        const auto plain = smoothstep (-6.0, 10.0, inside);
        c = mix (c, Rgb (0.055, 0.055, 0.060), plain * 0.55);
        return Rgba::opaque (shading::toneMap (c));
    });
}

void AboutPainter::paintLogo (Canvas& canvas) const
{
    const auto logoFont = fonts.get (FontBook::Face::serifBoldItalic, 58.0f);
    const juce::Rectangle<int> logoArea { 14, 8, 250, 72 };
    // The text box starts 2 units in from the mask's left edge so the centred-left lettering does
    // not touch it; the mask is made at the canvas's scale to match its pixels.
    const auto mask = textMask::make (logoArea.getWidth(), logoArea.getHeight(), logoFont, "Velthorn",
                                      { 2.0f, 0.0f, static_cast<float> (logoArea.getWidth() - 2), static_cast<float> (logoArea.getHeight()) },
                                      juce::Justification::centredLeft, 0.01f, canvas.getScale());

    // Drop shadow, then chrome lettering: sky above the horizon, ground below it.
    canvas.paintMask (mask, logoArea.getX() + 2, logoArea.getY() + 3, Rgb (0.0), 0.7);

    // t runs from 0 at y = 30 to 1 at y = 70.
    const auto top = logoArea.getY() + 22.0, bottom = logoArea.getY() + 62.0;
    canvas.paintMask (mask, logoArea.getX(), logoArea.getY(), [=] (double, double y)
    {
        const auto t = clamp01 ((y - top) / (bottom - top));
        // The jump at t = 0.52 (y ≈ 50.8) from 0.62 down to 0.36 is the horizon line; above it the
        // tone fades down from 1.0, below it climbs back to 0.78.
        const auto v = t < 0.52 ? lerp (1.0, 0.62, t / 0.52) : lerp (0.36, 0.78, (t - 0.52) / 0.48);
        return Rgb (v, v * 0.985, v * 0.95);
    }, 1.0);

    const auto taglineFont = fonts.get (FontBook::Face::sansCondensedBold, 12.0f);
    const auto tagline = textMask::make (260, 18, taglineFont, "GUITAR MULTI-EFFECT",
                                         { 0.0f, 0.0f, 260.0f, 18.0f }, juce::Justification::centredLeft, 0.28f,
                                         canvas.getScale());
    // At y 74 the tagline's 18-unit box overlaps the last 6 units of the logo box; the 0.28
    // kerning spreads its capitals wide.
    canvas.paintMask (tagline, 19, 74, Rgb (0.95, 0.72, 0.12), 0.95);
}

void AboutPainter::paintKnob (Canvas& canvas) const
{
    const KnobPainter knob (knobRadius);
    const auto angle = degreesToRadians (38.0);
    // 70 is the knob radius plus the ticks' 12-unit reach and 2 spare, so the knob is painted in a
    // 140-unit square from (248, 80).
    const auto reach = static_cast<int> (knobRadius + 14.0);

    // A scale around the knob, as on the panel.
    auto ticks = canvas.createMaskImage();
    {
        juce::Graphics g (ticks);
        Canvas::useLogicalUnits (g, canvas.getScale());
        g.setColour (juce::Colours::white);
        const auto c = juce::Point<float> (static_cast<float> (knobCentre.x), static_cast<float> (knobCentre.y));

        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks 27 degrees apart from -135 to +135; with dir = (sin, -cos), 0 degrees
            // points straight up because y grows downwards.
            const auto a = juce::degreesToRadians (-135.0f + 27.0f * static_cast<float> (i));
            const juce::Point<float> dir (std::sin (a), -std::cos (a));
            // i = 0, 5 and 10 are the two ends and the top; these major ticks start at radius 61,
            // the minor ones at 63, and all end at 68.
            const auto major = i % 5 == 0;
            g.drawLine (juce::Line<float> (c + dir * static_cast<float> (knobRadius + (major ? 5.0 : 7.0)),
                                           c + dir * static_cast<float> (knobRadius + 12.0)),
                        major ? 2.0f : 1.3f);
        }
    }

    // The mask covers the whole canvas and the ticks were drawn in canvas coordinates, so it is
    // laid at (0, 0).
    canvas.paintMask (ticks, 0, 0, Rgb (0.62, 0.62, 0.64), 0.9);

    canvas.paint ({ static_cast<int> (knobCentre.x) - reach, static_cast<int> (knobCentre.y) - reach, 2 * reach, 2 * reach }, 4,
                  [&] (double x, double y)
    {
        return knob.shade (x - knobCentre.x, y - knobCentre.y, angle);
    });
}

void AboutPainter::paintChain (Canvas& canvas) const
{
    const auto plate = chainPlate.toDouble();

    // The plate grown by 8 units on each side, room for its shadow moved 2 right and 3 down.
    canvas.paint (chainPlate.expanded (8), 3, [=] (double x, double y)
    {
        const auto cx = plate.getCentreX(), cy = plate.getCentreY();
        const auto hw = plate.getWidth() * 0.5, hh = plate.getHeight() * 0.5;
        const auto d = shapes::roundedRect (x - cx, y - cy, hw, hh, 6.0);
        const auto ds = shapes::roundedRect (x - cx - 2.0, y - cy - 3.0, hw, hh, 6.0);
        // The shadow is at 0.7 opacity inside the moved outline and fades out between 3 units
        // inside and 5 outside it.
        const Rgba shadow = Rgba::withAlpha (Rgb (0.0), 0.7 * (1.0 - smoothstep (-3.0, 5.0, ds)));

        // Outside the plate only the shadow shows.
        if (d > 0.0)
            return shadow;

        double gx, gy;
        const auto field = [=] (double px, double py) { return shapes::roundedRect (px - cx, py - cy, hw, hh, 6.0); };
        shapes::gradient (field, x, y, gx, gy);
        // Within 2.2 units of the edge the normal tilts outwards, from 0 at d = -2.2 to asin(1) *
        // 0.9 ≈ 1.41 radians at the outline; further in the plate is flat.
        const auto n = d > -2.2 ? shading::tiltedNormal (gx, gy, std::asin (clamp01 ((d + 2.2) / 2.2)) * 0.9)
                                : Vec3 (0.0, 0.0, 1.0);
        auto c = materials::brushedPlate (x - plate.getX(), y - plate.getY(), plate.getWidth(), plate.getHeight(), n);
        // A thin edge highlight: the power of 8 keeps it to normals close to the light direction,
        // and the smoothstep limits it to the bevel.
        c = c + Rgb (0.25) * (std::pow (std::max (0.0, n.dot (shading::lightDirection())), 8.0) * smoothstep (-2.2, 0.0, d));
        return Rgba::opaque (shading::toneMap (c)).over (shadow);
    });

    // Four lit lamps in signal order, joined by arrows, each named below.
    const char* names[] = { "Wah", "Distortion", "Amp", "Delay" };
    const LampPainter lamp (7.0, 2.6);
    const auto lampY = plate.getY() + 46.0;
    // Worked: firstX = 68 and pitch = (368 - 104) / 3 = 88, so the lamps sit at x 68, 156, 244 and
    // 332, 52 units in from each end of the plate, at y 308.
    const auto firstX = plate.getX() + 52.0, pitch = (plate.getWidth() - 104.0) / 3.0;

    // Heading, names, arrows and footer share one white mask, so one paintMask call tints them
    // all.
    auto ink = canvas.createMaskImage();
    {
        juce::Graphics g (ink);
        Canvas::useLogicalUnits (g, canvas.getScale());
        g.setColour (juce::Colours::white);

        const auto heading = fonts.get (FontBook::Face::sansBold, 11.0f).withExtraKerningFactor (0.12f);
        g.setFont (heading);
        g.drawText ("SIGNAL CHAIN", juce::Rectangle<float> (static_cast<float> (plate.getX()), static_cast<float> (plate.getY()) + 8.0f,
                                                            static_cast<float> (plate.getWidth()), 14.0f),
                    juce::Justification::centred);

        g.setFont (fonts.get (FontBook::Face::sansBold, 12.0f));

        for (int i = 0; i < 4; ++i)
        {
            const auto x = static_cast<float> (firstX + pitch * i);
            // Each name is centred under its lamp in a 90-unit box whose top is 16 units below the
            // lamp's centre.
            g.drawText (names[i], juce::Rectangle<float> (x - 45.0f, static_cast<float> (lampY) + 16.0f, 90.0f, 16.0f),
                        juce::Justification::centred);

            if (i < 3)
            {
                // Each arrow runs from x + 16 to x + 72, leaving 16 units of space around each
                // lamp.
                const auto from = x + 16.0f, to = x + static_cast<float> (pitch) - 16.0f;
                const auto ay = static_cast<float> (lampY);
                g.drawArrow (juce::Line<float> (from, ay, to, ay), 1.4f, 7.0f, 7.0f);
            }
        }

        // The footer line: the whole chain in one unit.
        g.setFont (fonts.get (FontBook::Face::sans, 10.0f));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("wah \xc2\xb7 distortion \xc2\xb7 amp & cabinet \xc2\xb7 delay \xc2\xb7 output level")),
                    juce::Rectangle<float> (static_cast<float> (plate.getX()), static_cast<float> (plate.getBottom()) - 26.0f,
                                            static_cast<float> (plate.getWidth()), 14.0f),
                    juce::Justification::centred);
    }

    // The same dark ink colour and opacity as the main panel's print.
    canvas.paintMask (ink, 0, 0, Rgb (0.085, 0.085, 0.095), 0.92);

    for (int i = 0; i < 4; ++i)
    {
        const auto x = firstX + pitch * i;
        const auto reach = static_cast<int> (lamp.getOuterRadius() + 14.0);

        canvas.paint ({ static_cast<int> (x) - reach, static_cast<int> (lampY) - reach, 2 * reach, 2 * reach }, 5,
                      [&] (double px, double py)
        {
            const auto lx = px - x, ly = py - lampY;
            // The lamp's drop shadow is a disc moved (1, 1.6), at 0.5 opacity, fading out between
            // one unit inside and two outside the lamp's outer radius.
            const auto shadow = Rgba::withAlpha (Rgb (0.0), 0.5 * (1.0 - smoothstep (lamp.getOuterRadius() - 1.0,
                                                                                         lamp.getOuterRadius() + 2.0,
                                                                                         std::sqrt ((lx - 1.0) * (lx - 1.0) + (ly - 1.6) * (ly - 1.6)))));
            const auto body = lamp.shade (lx, ly, LampPainter::Hue::yellow, 1.0).over (shadow);
            // Composited bottom to top: shadow, lamp body, then halo.
            return lamp.halo (lx, ly, LampPainter::Hue::yellow, 1.0).over (body);
        });
    }
}

} // namespace velthorn::artwork
