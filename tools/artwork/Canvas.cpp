/*
 * Holds a picture as premultiplied floating-point RGBA in one flat row-major vector of (width ×
 * scale) by (height × scale) pixels and builds it up by laying each new layer "over" what is
 * already there. Painters add layers in three ways: paint samples a shader across an area,
 * paintMask tints the alpha of a JUCE image drawn at the canvas's pixel size (made with
 * createMaskImage, with useLogicalUnits applied to its Graphics), and paintCanvas stacks another
 * canvas of the same scale. The strip painters call fadeFrameBorders as their last step, and
 * toImage quantises the result to 8 bits.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace velthorn::artwork
{

// A scale below 1 is raised to 1. The pixel count is multiplied in size_t so that a large canvas
// cannot overflow int.
Canvas::Canvas (int w, int h, int s)
    : width (w), height (h), scale (std::max (1, s)),
      pixels (static_cast<size_t> (w * scale) * static_cast<size_t> (h * scale))
{
}

// Pixel coordinates are not range-checked, so callers must keep them inside the pixel width and
// height.
Rgba Canvas::getPixel (int x, int y) const noexcept
{
    return pixels[static_cast<size_t> (y) * static_cast<size_t> (getPixelWidth()) + static_cast<size_t> (x)];
}

void Canvas::setPixel (int x, int y, Rgba c) noexcept
{
    pixels[static_cast<size_t> (y) * static_cast<size_t> (getPixelWidth()) + static_cast<size_t> (x)] = c;
}

void Canvas::paint (juce::Rectangle<int> area, int oversampling, const Shader& shader)
{
    // The area arrives in logical units, is converted to pixels and is clipped to the canvas, so
    // shaders may be given areas that run past the edge.
    area = (area * scale).getIntersection ({ 0, 0, getPixelWidth(), getPixelHeight() });
    const auto n = static_cast<double> (oversampling * oversampling);

    // Dividing by a scale of 1 is exact, so the 1x pictures are the same to
    // the bit as when the canvas knew nothing of scales.
    const auto unit = static_cast<double> (scale);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Rgba sum;

            for (int sy = 0; sy < oversampling; ++sy)
            {
                for (int sx = 0; sx < oversampling; ++sx)
                {
                    // Each sample sits at the centre of its sub-cell and is converted back to
                    // logical units. At scale 2 with oversampling 6, pixel x = 10, sx = 0 samples
                    // (10 + 0.5/6) / 2 ≈ 5.042; at 1x with oversampling 1 this is x + 0.5, the
                    // pixel centre.
                    const auto c = shader ((x + (sx + 0.5) / oversampling) / unit,
                                           (y + (sy + 0.5) / oversampling) / unit);
                    sum.r += c.r; sum.g += c.g; sum.b += c.b; sum.a += c.a;
                }
            }

            // Averaging premultiplied samples gives a box-filtered, antialiased edge without
            // colour fringes.
            const Rgba average { sum.r / n, sum.g / n, sum.b / n, sum.a / n };
            // Compositing over the existing pixel, rather than replacing it, lets several calls
            // stack shadow, body and halo layers.
            setPixel (x, y, average.over (getPixel (x, y)));
        }
    }
}

juce::Image Canvas::createMaskImage() const
{
    // Passing true clears the image, so only what is drawn into it later carries coverage.
    return juce::Image (juce::Image::ARGB, getPixelWidth(), getPixelHeight(), true, juce::SoftwareImageType());
}

void Canvas::useLogicalUnits (juce::Graphics& g, int scale)
{
    // At 1x no transform at all, so the renderer takes exactly its old path.
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
}

void Canvas::paintMask (const juce::Image& mask, int dx, int dy, Rgb colour, double opacity)
{
    // The constant colour is wrapped in a lambda so that both overloads share one loop.
    paintMask (mask, dx, dy, [colour] (double, double) { return colour; }, opacity);
}

void Canvas::paintMask (const juce::Image& mask, int dx, int dy,
                        const std::function<Rgb (double x, double y)>& colour, double opacity)
{
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    const auto unit = static_cast<double> (scale);

    for (int y = 0; y < mask.getHeight(); ++y)
    {
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            // The mask is already in pixels; only the offset is given in logical units and is
            // scaled here.
            const auto tx = x + dx * scale, ty = y + dy * scale;

            if (tx < 0 || ty < 0 || tx >= getPixelWidth() || ty >= getPixelHeight())
                continue;

            // Only the mask's alpha is used, scaled by opacity; pixels with zero coverage are
            // skipped and leave the canvas untouched.
            const auto coverage = data.getPixelColour (x, y).getFloatAlpha() * opacity;

            if (coverage > 0.0)
                setPixel (tx, ty, Rgba::withAlpha (colour (tx / unit, ty / unit), coverage).over (getPixel (tx, ty)));
        }
    }
}

void Canvas::paintCanvas (const Canvas& other, int dx, int dy)
{
    // Both canvases must share a scale, because pixels are copied one for one and only the offset
    // is scaled.
    jassert (other.scale == scale);
    const auto px = dx * scale, py = dy * scale;

    for (int y = 0; y < other.getPixelHeight(); ++y)
        for (int x = 0; x < other.getPixelWidth(); ++x)
            if (x + px >= 0 && y + py >= 0 && x + px < getPixelWidth() && y + py < getPixelHeight())
                setPixel (x + px, y + py, other.getPixel (x, y).over (getPixel (x + px, y + py)));
}

void Canvas::fadeFrameBorders (int frameHeight, double fadeWidth)
{
    const auto w = getPixelWidth(), frame = frameHeight * scale;
    const auto fade = fadeWidth * scale;

    for (int y = 0; y < getPixelHeight(); ++y)
    {
        // Each row's position within its own frame, so every frame of the strip fades at its own
        // top and bottom rather than only at the strip's ends.
        const auto inFrame = y % frame;

        for (int x = 0; x < w; ++x)
        {
            // Distance from the pixel centre to the nearest side or frame edge. The outermost
            // pixel has d = 0.5, the lower edge of the smoothstep, and becomes transparent; pixels
            // at 0.5 + fade or more keep their full value.
            const auto d = std::min ({ x + 0.5, w - x - 0.5, inFrame + 0.5, frame - inFrame - 0.5 });
            const auto k = smoothstep (0.5, 0.5 + fade, d);
            const auto c = getPixel (x, y);
            // Scaling all four premultiplied channels by the same factor fades opacity without
            // changing hue.
            setPixel (x, y, { c.r * k, c.g * k, c.b * k, c.a * k });
        }
    }
}

static juce::uint8 toByte (double v) noexcept
{
    // Values are clamped to 0..1 and rounded, so 0.5 becomes lround(127.5) = 128.
    return static_cast<juce::uint8> (std::lround (std::clamp (v, 0.0, 1.0) * 255.0));
}

juce::Image Canvas::toImage() const
{
    // ARGB, not RGB: JUCE writes colour type 6 only for images with alpha.
    juce::Image image (juce::Image::ARGB, getPixelWidth(), getPixelHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < getPixelHeight(); ++y)
    {
        for (int x = 0; x < getPixelWidth(); ++x)
        {
            const auto c = getPixel (x, y);
            const auto a = toByte (c.a);

            // Premultiplied channels can never exceed their alpha.
            const auto channel = [a] (double v) { return std::min (a, toByte (v)); };

            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            p->setARGB (a, channel (c.r), channel (c.g), channel (c.b));
        }
    }

    return image;
}

} // namespace velthorn::artwork
