/*
 * Builds a reference image of the main panel by copying frames out of decoded picture strips. The
 * constructor decodes the strips in Strip enumerator order, because indexOf uses each enumerator's
 * value as its array slot, and then paints the background. drawFrame slices a strip into equal
 * frames and copies one to the control's position, scaled by density.
 */
#include "PanelArtwork.h"

#include "MainPanelLayout.h"

#include <stdexcept>
#include <string>

namespace e2e
{
    namespace
    {
        size_t indexOf (PanelArtwork::Strip strip) noexcept
        {
            return static_cast<size_t> (strip);
        }
    }

    PanelArtwork::PanelArtwork (int pixelsPerUnit)
        : density (pixelsPerUnit),
          strips { decodeEmbeddedPicture (EmbeddedPicture::largeKnobStrip, pixelsPerUnit),
                   decodeEmbeddedPicture (EmbeddedPicture::smallKnobStrip, pixelsPerUnit),
                   decodeEmbeddedPicture (EmbeddedPicture::wahPedalStrip, pixelsPerUnit),
                   decodeEmbeddedPicture (EmbeddedPicture::meterStrip, pixelsPerUnit),
                   decodeEmbeddedPicture (EmbeddedPicture::switchStrip, pixelsPerUnit) },
          composition (panel::width * pixelsPerUnit, panel::height * pixelsPerUnit)
    {
        const auto background = decodeEmbeddedPicture (EmbeddedPicture::background, pixelsPerUnit);
        composition.draw (background, { 0, 0, background.width, background.height }, { 0, 0 });
    }

    int PanelArtwork::frameCount (Strip strip) noexcept
    {
        switch (strip)
        {
            case Strip::largeKnob:
            case Strip::smallKnob:
            case Strip::meter:
                return 31;
            case Strip::wahPedal:
                return 30;
            case Strip::switches:
                return 2;
        }

        // Reached only for a value outside the named enumerators, which the switch has no case
        // for.
        return 1;
    }

    int PanelArtwork::frameForValue (double value, double maximum, int frames) noexcept
    {
        // Value 5 of 10 over 31 frames gives 0.5 × 30 = 15; 9.99 gives 29.97, which truncates to
        // 29.
        return static_cast<int> (value / maximum * static_cast<double> (frames - 1));
    }

    void PanelArtwork::drawFrame (Strip strip, int frame, Rectangle bounds)
    {
        const auto& picture = strips[indexOf (strip)];
        const int frames = frameCount (strip);

        if (frame < 0 || frame >= frames)
            throw std::out_of_range ("frame " + std::to_string (frame) + " of a strip of " + std::to_string (frames));

        // The strip's height splits evenly into frames; at density 2, a control at (110, 170) is
        // drawn at pixel (220, 340).
        const int frameHeight = picture.height / frames;
        composition.draw (picture, { 0, frame * frameHeight, picture.width, frameHeight },
                          { bounds.x * density, bounds.y * density });
    }
}
