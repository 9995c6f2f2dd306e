/*
 * Paints the main panel's background picture as layers on one Canvas: tolex cabinet, two walnut
 * cheeks, the brushed face plate, recesses for the knobs, the silk-screened print, four screws and
 * the enamel name plate. render fixes their order, and each layer lies over those before it. Sizes
 * and positions come from PanelLayout (panel size, knob frames, headings). Each knob's radius is
 * chosen from its frame width using the same radius constants the knob strips are drawn with, so
 * the wells and scales line up with them. Print and lettering are drawn with JUCE Graphics into
 * white masks in logical units; everything else is per-pixel shading.
 */
#include "BackgroundPainter.h"

#include "FontBook.h"
#include "Materials.h"
#include "Noise.h"
#include "PanelLayout.h"
#include "Shading.h"
#include "Shapes.h"
#include "TextMask.h"

#include <algorithm>
#include <cmath>

namespace velthorn::artwork
{

namespace
{
    // The cheeks start 30 units below the top and end 30 above the bottom, leaving bands of tolex
    // there; they are 38 units wide.
    constexpr int railHeight = 30;
    constexpr int cheekWidth = 38;
    constexpr double plateCornerRadius = 6.0, plateBevel = 2.2;
    // The print's ink colour, used for the main print mask.
    const Rgb ink (0.085, 0.085, 0.095);

    juce::Point<double> centreOf (juce::Rectangle<int> r)
    {
        // Centre in doubles, so an odd size keeps its half unit: {10, 20, 41, 40} gives (30.5,
        // 40).
        return { r.getX() + r.getWidth() * 0.5, r.getY() + r.getHeight() * 0.5 };
    }

    /** Outer radius of the knob drawn in a frame of this size. */
    double knobRadiusFor (juce::Rectangle<int> bounds)
    {
        // Frames 40 units wide or wider get the large radius; paintPrint uses the same test to
        // pick the longer tick reach.
        return bounds.getWidth() >= 40 ? layout::largeKnobRadius : layout::smallKnobRadius;
    }

    /** The edge of a rounded rectangle seen as a rounded bevel: the normal tilts
        outwards over `width` pixels inside the edge. */
    Vec3 bevelNormal (double x, double y, juce::Rectangle<double> r, double radius, double width)
    {
        const auto cx = r.getCentreX(), cy = r.getCentreY();
        const auto field = [=] (double px, double py)
        {
            return shapes::roundedRect (px - cx, py - cy, r.getWidth() * 0.5, r.getHeight() * 0.5, radius);
        };

        const auto d = field (x, y);

        // Deeper inside than the bevel's width the surface is flat, and no gradient is needed.
        if (d < -width)
            return { 0.0, 0.0, 1.0 };

        double gx, gy;
        shapes::gradient (field, x, y, gx, gy);
        // The tilt grows from 0 at the inner end of the bevel to asin(1) * 0.9 ≈ 1.41 radians at
        // the outline; with width 8, a point 4 units inside tilts asin(0.5) * 0.9 ≈ 0.47.
        return shading::tiltedNormal (gx, gy, std::asin (clamp01 ((d + width) / width)) * 0.9);
    }
}

BackgroundPainter::BackgroundPainter (const FontBook& f) : fonts (f) {}

juce::Rectangle<int> BackgroundPainter::facePlate() noexcept
{
    // The plate sits 16 units inside the cheeks and top and bottom bands on every side: it starts
    // at (54, 46) and is 108 units narrower and 92 shorter than the panel.
    return { cheekWidth + 16, railHeight + 16, layout::panelWidth - 2 * (cheekWidth + 16),
             layout::panelHeight - 2 * (railHeight + 16) };
}

juce::Rectangle<int> BackgroundPainter::namePlate() noexcept
{
    // Its centre is (400, 525); paintNamePlate places its rivets and lettering relative to this
    // rectangle.
    return { 330, 506, 140, 38 };
}

Canvas BackgroundPainter::render (int scale) const
{
    Canvas canvas (layout::panelWidth, layout::panelHeight, scale);
    // Each call lays its layer over those before it, so the wells and print must follow the face
    // plate, and the name plate comes last, over the print.
    paintCabinet (canvas);
    // The cheeks fill the height between the top and bottom bands; each gets its own seed for the
    // walnut.
    paintCheek (canvas, { 0, railHeight, cheekWidth, layout::panelHeight - 2 * railHeight }, 101u);
    paintCheek (canvas, { layout::panelWidth - cheekWidth, railHeight, cheekWidth, layout::panelHeight - 2 * railHeight }, 202u);
    paintFacePlate (canvas);
    paintKnobWells (canvas);
    paintPrint (canvas);
    paintScrews (canvas);
    paintNamePlate (canvas);
    return canvas;
}

void BackgroundPainter::paintCabinet (Canvas& canvas) const
{
    canvas.paint ({ 0, 0, canvas.getWidth(), canvas.getHeight() }, 1, [] (double x, double y)
    {
        auto c = materials::tolex (x, y);

        // Darker towards the outer edges, as a cabinet's covering wraps round.
        const auto u = x / layout::panelWidth, v = y / layout::panelHeight;
        // The distance to the nearest panel edge as a fraction of that side: 0 at the border, 0.5
        // at the middle.
        const auto edge = std::min ({ u, 1.0 - u, v, 1.0 - v });
        // The factor is 0.75 at the border and reaches 1 at 6% in; at u = 0.03 the smoothstep
        // gives 0.5 and the factor 0.875.
        c = c * (0.75 + 0.25 * smoothstep (0.0, 0.06, edge));
        return Rgba::opaque (shading::toneMap (c));
    });
}

void BackgroundPainter::paintCheek (Canvas& canvas, juce::Rectangle<int> area, unsigned seed) const
{
    // The wood is one unit in from each side and three from each end of its area.
    const auto r = area.toDouble().reduced (1.0, 3.0);
    const auto radius = 9.0;

    canvas.paint (area.expanded (6), 3, [=] (double x, double y)
    {
        const auto cx = r.getCentreX(), cy = r.getCentreY();
        const auto d = shapes::roundedRect (x - cx, y - cy, r.getWidth() * 0.5, r.getHeight() * 0.5, radius);
        // The shadow shape is the cheek moved 1.5 right and 2.5 down; the area grown by 6 units
        // holds it.
        const auto ds = shapes::roundedRect (x - cx - 1.5, y - cy - 2.5, r.getWidth() * 0.5, r.getHeight() * 0.5, radius);

        const Rgba shadow = Rgba::withAlpha (Rgb (0.0), 0.6 * (1.0 - smoothstep (-2.0, 3.5, ds)));

        if (d > 0.0)
            return shadow;

        // An 8-unit bevel, much wider than the face plate's 2.2, rounds the wood's edges.
        const auto n = bevelNormal (x, y, r, radius, 8.0);
        const auto c = materials::walnut (x - r.getX(), y - r.getY(), r.getWidth(), n, seed);
        return Rgba::opaque (shading::toneMap (c)).over (shadow);
    });
}

void BackgroundPainter::paintFacePlate (Canvas& canvas) const
{
    const auto plate = facePlate().toDouble();

    canvas.paint (facePlate().expanded (8), 3, [=] (double x, double y)
    {
        const auto cx = plate.getCentreX(), cy = plate.getCentreY();
        const auto hw = plate.getWidth() * 0.5, hh = plate.getHeight() * 0.5;
        // Built like the about picture's chain plate: a shadow moved (2, 3) and a 2.2-unit bevel.
        const auto d = shapes::roundedRect (x - cx, y - cy, hw, hh, plateCornerRadius);
        const auto ds = shapes::roundedRect (x - cx - 2.0, y - cy - 3.0, hw, hh, plateCornerRadius);

        const Rgba shadow = Rgba::withAlpha (Rgb (0.0), 0.7 * (1.0 - smoothstep (-3.0, 5.0, ds)));

        if (d > 0.0)
            return shadow;

        const auto n = bevelNormal (x, y, plate, plateCornerRadius, plateBevel);
        auto c = materials::brushedPlate (x - plate.getX(), y - plate.getY(), plate.getWidth(), plate.getHeight(), n);

        // The cut edge catches a thin line of light on the lit sides.
        c = c + Rgb (0.25) * (std::pow (std::max (0.0, n.dot (shading::lightDirection())), 8.0)
                              * smoothstep (-plateBevel, 0.0, d));
        return Rgba::opaque (shading::toneMap (c)).over (shadow);
    });
}

void BackgroundPainter::paintKnobWells (Canvas& canvas) const
{
    for (const auto& knob : layout::knobs)
    {
        const auto centre = centreOf (knob.bounds);
        // The recess is 2.6 units wider than the knob it holds.
        const auto wellRadius = knobRadiusFor (knob.bounds) + 2.6;

        canvas.paint (knob.bounds.expanded (6), 4, [=] (double x, double y)
        {
            const auto dx = x - centre.x, dy = y - centre.y;
            const auto r = std::sqrt (dx * dx + dy * dy);

            // Beyond 0.8 units past the recess the pixel is fully transparent and leaves the plate
            // as it is.
            if (r > wellRadius + 0.8)
                return Rgba();

            // A turned recess: its wall facing the light is lit, the other in shade,
            // and a dark groove at its foot.
            const auto rx = r > 1.0e-9 ? dx / r : 0.0, ry = r > 1.0e-9 ? dy / r : 0.0;
            // facing is +1 where the radial direction points against the light's horizontal
            // direction; at the very centre the direction is 0, so facing is 0 and the light 0.5.
            const auto facing = -(rx * shading::lightDirection().x + ry * shading::lightDirection().y);
            // Worked, with knob radius R: the wall rises from R + 1.0 to R + 2.4, stays full to R
            // + 2.6 and is gone by R + 3.4.
            const auto wall = smoothstep (wellRadius - 1.6, wellRadius - 0.2, r) * (1.0 - smoothstep (wellRadius, wellRadius + 0.8, r));
            // groove is 1 out to R - 0.2 and 0 from R + 1.2.
            const auto groove = 1.0 - smoothstep (wellRadius - 2.8, wellRadius - 1.4, r);

            const auto light = 0.5 + 0.5 * facing;
            const Rgb lit = mix (Rgb (0.20, 0.20, 0.21), Rgb (0.86, 0.87, 0.88), light);
            Rgba result = Rgba::withAlpha (lit, 0.75 * wall);
            // The groove's dark tint at 0.55 opacity lies over the wall colour.
            return Rgba::withAlpha (Rgb (0.10), 0.55 * groove).over (result);
        });
    }
}

void BackgroundPainter::paintPrint (Canvas& canvas) const
{
    // All the silk-screened ink goes into one coverage mask, drawn with JUCE's
    // anti-aliased renderer, then is laid on the plate in one go.
    auto inkMask = canvas.createMaskImage();
    // A second mask for highlights, laid in white before the ink.
    auto lightMask = canvas.createMaskImage();

    {
        juce::Graphics g (inkMask);
        juce::Graphics light (lightMask);
        Canvas::useLogicalUnits (g, canvas.getScale());
        Canvas::useLogicalUnits (light, canvas.getScale());
        g.setColour (juce::Colours::white);
        light.setColour (juce::Colours::white);

        const auto headingFont = fonts.get (FontBook::Face::sansBold, 15.0f).withExtraKerningFactor (0.06f);
        const auto captionFont = fonts.get (FontBook::Face::sansBold, 10.5f).withExtraKerningFactor (0.04f);
        const auto scaleFont = fonts.get (FontBook::Face::sans, 8.0f);

        constexpr float headingBaseline = 92.0f, bracketY = 101.0f;

        for (const auto& heading : layout::headings)
        {
            const auto x = static_cast<float> (heading.centreX);
            // The wah heading gets a bracket 184 units wide, every other heading 84.
            const auto isWah = juce::String (heading.text) == "Wah Wah";
            const auto half = isWah ? 92.0f : 42.0f;

            g.setFont (headingFont);
            g.drawSingleLineText (heading.text, static_cast<int> (x), static_cast<int> (headingBaseline),
                                  juce::Justification::horizontallyCentred);

            // A bracket under each heading spans its column.
            g.fillRect (juce::Rectangle<float> (x - half, bracketY, 2.0f * half, 1.2f));
            // The bracket is a 1.2-unit bar at y 101, just below the headings' baseline at 92,
            // with 5-unit legs down at both ends.
            g.fillRect (juce::Rectangle<float> (x - half, bracketY, 1.2f, 5.0f));
            g.fillRect (juce::Rectangle<float> (x + half - 1.2f, bracketY, 1.2f, 5.0f));
        }

        // An engraved line sets the wah group apart from the four columns.
        g.fillRect (juce::Rectangle<float> (486.0f, 78.0f, 1.0f, 440.0f));
        // The highlight lies one unit right of the dark line, so the pair reads as a groove with a
        // lit edge; both run from y 78 to 518.
        light.fillRect (juce::Rectangle<float> (487.0f, 78.0f, 1.0f, 440.0f));

        for (const auto& knob : layout::knobs)
        {
            const auto centre = centreOf (knob.bounds).toFloat();
            const auto knobRadius = static_cast<float> (knobRadiusFor (knob.bounds));
            const auto large = knob.bounds.getWidth() >= 40;
            // Worked: inner = R + 4.4; outer = R + 8 for large knobs and R + 7 for small ones.
            const auto inner = knobRadius + 4.4f, outer = knobRadius + (large ? 8.0f : 7.0f);

            // Eleven ticks over the pointer's 270 degrees; the ends and the middle longer.
            for (int i = 0; i <= 10; ++i)
            {
                const auto angle = juce::degreesToRadians (-135.0f + 27.0f * static_cast<float> (i));
                const auto major = i == 0 || i == 5 || i == 10;
                // Major ticks start 0.6 inside `inner` and minor ones 0.6 outside it, so the major
                // ones are 1.2 units longer.
                const auto tickInner = major ? inner - 0.6f : inner + 0.6f;
                const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
                g.drawLine (juce::Line<float> (centre + dir * tickInner, centre + dir * outer), major ? 1.3f : 0.9f);
            }

            // Caption just above the knob's scale.
            g.setFont (captionFont);
            // The caption's baseline is 3 units above the top of the scale; it and the centre are
            // rounded because drawSingleLineText takes whole units.
            const auto captionBaseline = centre.y - outer - 3.0f;
            g.drawSingleLineText (knob.caption, static_cast<int> (std::round (centre.x)),
                                  static_cast<int> (std::round (captionBaseline)),
                                  juce::Justification::horizontallyCentred);

            // 0 and 10 at the ends of the scale.
            g.setFont (scaleFont);
            const auto labelRadius = outer + 3.5f;
            const auto at = [&] (float degrees)
            {
                const auto a = juce::degreesToRadians (degrees);
                return centre + juce::Point<float> (std::sin (a), -std::cos (a)) * labelRadius;
            };

            // At -135 degrees the label point is below and left of the centre, at 135 below and
            // right; the boxes centre "0" 2 units left and "10" 2 units right of those points.
            const auto low = at (-135.0f), high = at (135.0f);
            g.drawText ("0", juce::Rectangle<float> (low.x - 7.0f, low.y - 2.0f, 10.0f, 9.0f), juce::Justification::centred);
            g.drawText ("10", juce::Rectangle<float> (high.x - 4.0f, high.y - 2.0f, 12.0f, 9.0f), juce::Justification::centred);
        }
    }

    // Highlight first at 0.55, then the ink at 0.92 over it.
    canvas.paintMask (lightMask, 0, 0, Rgb (1.0), 0.55);
    canvas.paintMask (inkMask, 0, 0, ink, 0.92);
}

void BackgroundPainter::paintScrews (Canvas& canvas) const
{
    const auto plate = facePlate();
    // One screw 12 units in from each corner of the face plate.
    const juce::Point<int> positions[] = {
        { plate.getX() + 12, plate.getY() + 12 }, { plate.getRight() - 12, plate.getY() + 12 },
        { plate.getX() + 12, plate.getBottom() - 12 }, { plate.getRight() - 12, plate.getBottom() - 12 },
    };

    int index = 0;

    for (const auto p : positions)
    {
        // Screws are never lined up the same way.
        const auto slot = degreesToRadians (17.0 + 29.0 * index++);

        // The slots turn 29 degrees per screw: 17, 46, 75 and 104 in the order of `positions`;
        // each screw has radius 5.2 in an 18-unit square.
        canvas.paint ({ p.x - 9, p.y - 9, 18, 18 }, 5, [=] (double x, double y)
        {
            return materials::screw (x - p.x, y - p.y, 5.2, slot);
        });
    }
}

void BackgroundPainter::paintNamePlate (Canvas& canvas) const
{
    const auto plate = namePlate().toDouble();
    const auto radius = 5.0;

    // Grown by 6 units to hold the shadow moved (1.2, 2).
    canvas.paint (namePlate().expanded (6), 4, [=] (double x, double y)
    {
        const auto cx = plate.getCentreX(), cy = plate.getCentreY();
        const auto hw = plate.getWidth() * 0.5, hh = plate.getHeight() * 0.5;
        const auto d = shapes::roundedRect (x - cx, y - cy, hw, hh, radius);
        const auto ds = shapes::roundedRect (x - cx - 1.2, y - cy - 2.0, hw, hh, radius);
        const Rgba shadow = Rgba::withAlpha (Rgb (0.0), 0.55 * (1.0 - smoothstep (-2.0, 3.0, ds)));

        if (d > 0.0)
            return shadow;

        // A polished rim around a black enamel field.
        constexpr double rim = 2.6;
        Rgb c;

        // The outer 2.6 units are the rim.
        if (d > -rim)
        {
            double gx, gy;
            const auto field = [=] (double px, double py)
            {
                return shapes::roundedRect (px - cx, py - cy, hw, hh, radius);
            };
            shapes::gradient (field, x, y, gx, gy);
            const auto t = (d + rim) / rim;                        // 0 inside .. 1 outer edge
            // The tilt runs from -0.28 pi ≈ -0.88 radians on the rim's inner side, through 0 at t
            // = 0.4, to 0.42 pi ≈ 1.32 at the outline, so the rim slopes both ways like a rounded
            // ridge.
            const auto n = shading::tiltedNormal (gx, gy, (t - 0.4) * pi * 0.7);
            c = shading::chrome (n, Rgb (0.82, 0.83, 0.85));
        }
        else
        {
            const auto n = Vec3 (0.0, 0.0, 1.0);
            const auto grain = 0.9 + 0.2 * noise::value (x * 0.9, y * 0.9, 61u);
            c = shading::satin (n, Rgb (0.030, 0.030, 0.034) * grain, 0.0, 1.0);

            // A soft gloss across the enamel.
            c = c + Rgb (0.05) * std::exp (-std::pow ((y - plate.getY() - 9.0) / 6.0, 2.0));
        }

        // Two rivets hold it on.
        for (const auto rivetX : { plate.getX() + 9.0, plate.getRight() - 9.0 })
        {
            // Rivets sit 9 units in from each end, at x 339 and 461, on the centre line y 525; a
            // pixel inside one takes the rivet's chrome in place of the rim or enamel colour.
            const auto rxp = x - rivetX, ryp = y - cy;
            const auto rr = std::sqrt (rxp * rxp + ryp * ryp);

            if (rr < 2.6)
            {
                // The dome tilts from 0 at its centre to asin(1) * 0.8 ≈ 1.26 radians at its
                // 2.6-unit edge; at the exact centre the direction is taken as 0.
                const auto n = shading::tiltedNormal (rr > 0 ? rxp / rr : 0.0, rr > 0 ? ryp / rr : 0.0,
                                                      std::asin (std::min (1.0, rr / 2.6)) * 0.8);
                c = shading::chrome (n, Rgb (0.8, 0.8, 0.82));
            }
        }

        return Rgba::opaque (shading::toneMap (c)).over (shadow);
    });

    // The name in polished metal lettering, with a dark drop below each letter.
    const auto font = fonts.get (FontBook::Face::serifBoldItalic, 24.0f);
    // The lettering box is 108 x 30 from (346, 510): the plate less 16 units at each side and 4 at
    // top and bottom.
    const auto area = namePlate().reduced (16, 4);
    const auto mask = textMask::make (area.getWidth(), area.getHeight(), font, "Velthorn",
                                      { 0.0f, 0.0f, static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()) },
                                      juce::Justification::centred, 0.03f, canvas.getScale());

    // The drop, moved one unit right and down, is laid first so the chrome lettering covers it.
    canvas.paintMask (mask, area.getX() + 1, area.getY() + 1, Rgb (0.0), 0.8);

    // The gradient runs from y 516 to 534.
    const auto top = static_cast<double> (area.getY()) + 6.0, bottom = static_cast<double> (area.getBottom()) - 6.0;
    canvas.paintMask (mask, area.getX(), area.getY(), [=] (double, double y)
    {
        // Chrome lettering: bright above, a dark band where it mirrors the horizon,
        // brighter again below.
        const auto t = clamp01 ((y - top) / (bottom - top));
        // At t = 0.5 (y 525) the tone falls from 0.52 to 0.40, the dark band, then climbs to 0.80
        // at the bottom.
        const auto v = t < 0.5 ? lerp (0.98, 0.52, t / 0.5) : lerp (0.40, 0.80, (t - 0.5) / 0.5);
        return Rgb (v, v * 0.99, v * 0.96);
    }, 1.0);
}

} // namespace velthorn::artwork
