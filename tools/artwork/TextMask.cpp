/*
 * Builds lettering masks by drawing white glyphs into a transparent ARGB software image at scale
 * pixels per unit. It also measures text with the same kerning factor, so callers can size areas
 * to match.
 */
#include "TextMask.h"

#include "Canvas.h"

namespace velthorn::artwork
{

namespace textMask
{
    juce::Image make (int width, int height, const juce::Font& font, const juce::String& text,
                      juce::Rectangle<float> area, juce::Justification justification, float extraKerning,
                      int scale)
    {
        // The cleared image is in pixels, and the graphics context is switched to logical units.
        juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        Canvas::useLogicalUnits (g, scale);
        g.setColour (juce::Colours::white);

        juce::GlyphArrangement glyphs;
        // Fitting is limited to one line, with a minimum horizontal scale of 1.0, so text is never
        // squeezed.
        glyphs.addFittedText (font.withExtraKerningFactor (extraKerning), text,
                              area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification, 1, 1.0f);
        glyphs.draw (g);
        return image;
    }

    float widthOf (const juce::Font& font, const juce::String& text, float extraKerning)
    {
        return font.withExtraKerningFactor (extraKerning).getStringWidthFloat (text);
    }
}

} // namespace velthorn::artwork
