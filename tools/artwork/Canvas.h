#pragma once

#include "Colour.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace velthorn::artwork
{

/** A floating-point, premultiplied RGBA picture that the painters build up in
    layers before it is quantised once into a juce::Image. Message thread or a
    worker thread that owns it exclusively.

    The painters work in logical units (one unit is one pixel of the panel at
    its normal size); the canvas holds `scale` pixels per unit, so the same
    drawing comes out at 1x, 2x or 3x density with every edge, line and
    letter evaluated at the finer resolution rather than enlarged.
*/
class Canvas final
{
public:
    /** Shades one point given in logical coordinates (at 1x the pixel centres
        are at +0.5). */
    using Shader = std::function<Rgba (double x, double y)>;

    /** A canvas of width x height logical units at `scale` pixels per unit (1 or more). */
    Canvas (int width, int height, int scale = 1);

    /** Size in logical units. */
    int getWidth() const noexcept  { return width; }
    int getHeight() const noexcept { return height; }

    /** Pixels per logical unit. */
    int getScale() const noexcept  { return scale; }

    /** Size in pixels. */
    int getPixelWidth() const noexcept  { return width * scale; }
    int getPixelHeight() const noexcept { return height * scale; }

    /** A pixel, addressed in pixels. */
    Rgba getPixel (int x, int y) const noexcept;
    void setPixel (int x, int y, Rgba c) noexcept;

    /** Evaluates the shader on an oversampling x oversampling grid in every pixel of
        the area (logical units), averages the samples and lays the result over
        what is there. */
    void paint (juce::Rectangle<int> area, int oversampling, const Shader& shader);

    /** An empty ARGB picture as large as the canvas in pixels, and a Graphics
        on it that takes logical coordinates: what the painters draw their
        lettering and lines into with JUCE's renderer before laying it on the
        canvas as a mask. */
    juce::Image createMaskImage() const;
    static void useLogicalUnits (juce::Graphics& g, int scale);

    /** Lays a coverage mask (the alpha of an ARGB image, drawn at this canvas's
        scale) tinted with a colour over the canvas, the mask's top-left corner
        at (dx, dy) logical units. */
    void paintMask (const juce::Image& mask, int dx, int dy, Rgb colour, double opacity);

    /** As above, with the colour chosen per canvas pixel (whose top-left corner is
        passed in logical units). */
    void paintMask (const juce::Image& mask, int dx, int dy,
                    const std::function<Rgb (double x, double y)>& colour, double opacity);

    /** Lays another canvas of the same scale over this one at (dx, dy) logical units. */
    void paintCanvas (const Canvas& other, int dx, int dy);

    /** Fades everything out towards the edges of each frame of a vertical strip
        (frame height and fade width in logical units), so the outermost pixels
        are fully transparent and no shadow or glow ends in a visible seam where
        the control's bounds cut it off. */
    void fadeFrameBorders (int frameHeight, double fadeWidth);

    /** Quantises to 8-bit premultiplied ARGB, which the PNG writer stores as
        non-interlaced 8-bit RGBA. */
    juce::Image toImage() const;

private:
    int width, height, scale;
    std::vector<Rgba> pixels;
};

} // namespace velthorn::artwork
