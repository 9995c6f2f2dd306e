/*
 * Draws the toggle button from a two-frame picture. setStripImage stores the picture and works out
 * the frame size from it, and setDenserStrips stores optional denser copies; both repaint.
 * paintButton picks the frame from the toggle state and the copy from the display's pixel scale.
 */
#include "ImageToggleButton.h"

namespace velthorn::ui
{
    ImageToggleButton::ImageToggleButton (const juce::String& buttonName)
        : juce::ToggleButton (buttonName)
    {
    }

    ImageToggleButton::~ImageToggleButton()
    {
        stripImage = juce::Image();
    }

    void ImageToggleButton::setStripImage (const juce::Image& image, bool newHorizontalStrip)
    {
        stripImage = image;

        if (stripImage.isValid())
        {
            horizontalStrip = newHorizontalStrip;

            // Two frames, integer division: an odd last row or column is never
            // drawn.
            if (horizontalStrip)
            {
                frameWidth = stripImage.getWidth() / 2;
                frameHeight = stripImage.getHeight();
            }
            else
            {
                frameWidth = stripImage.getWidth();
                frameHeight = stripImage.getHeight() / 2;
            }
        }

        repaint();
    }

    void ImageToggleButton::setDenserStrips (const DensePictures& pictures)
    {
        denserStrips = pictures;
        repaint();
    }

    void ImageToggleButton::paintButton (juce::Graphics& g, bool, bool)
    {
        if (stripImage.isNull())
            return;

        // Hover and pressed states are deliberately ignored: the picture changes
        // only when the click completes and the state flips.
        auto sourceX = 0;
        auto sourceY = 0;

        // On shows the first frame, at the origin; off moves one frame right or down. Example: a
        // 40x20 horizontal strip gives 20x20 frames, so off reads from x=20.
        if (! getToggleState())
        {
            if (horizontalStrip)
                sourceX = frameWidth;
            else
                sourceY = frameHeight;
        }

        // The physical pixel scale and the 1x size go to pick. When it returns no valid image, the
        // 1x strip is drawn with density 1.
        const auto dense = denserStrips.pick (g.getInternalContext().getPhysicalPixelScaleFactor(),
                                              stripImage.getWidth(), stripImage.getHeight());
        const auto& image = dense.image.isValid() ? dense.image : stripImage;
        const auto d = dense.image.isValid() ? dense.density : 1;

        // Source coordinates are in 1x units and are multiplied by the density. For a 2x copy of
        // that 40x20 strip, the off frame starts at x=40 and is 40x40. The frame is stretched to
        // fill the whole button.
        g.drawImage (image,
                     0, 0, getWidth(), getHeight(),
                     sourceX * d, sourceY * d, frameWidth * d, frameHeight * d,
                     false);
    }
}
