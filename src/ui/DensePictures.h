#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace velthorn::ui
{
    // The same picture drawn at 2 and at 3 pixels per unit, kept beside the 1x
    // picture a control takes its geometry from. A display with more physical
    // pixels per unit than one draws with the smallest of them that has at
    // least as many (1.25 and 1.5 take 2x, 2.5 and 3 take 3x), so the panel
    // stays sharp instead of showing the 1x picture enlarged.
    //
    // Embedded pictures are decoded only when a paint first asks for their
    // density: a panel on an ordinary display never holds the larger ones.
    // Message thread only.
    class DensePictures final
    {
    public:
        // Message thread. No denser picture: every display draws the 1x one.
        DensePictures() = default;

        // Message thread: the picture at `density` (2 or 3) as PNG bytes that
        // stay valid for the object's life (the embedded assets), decoded when
        // first wanted.
        void setEncoded (int density, const void* data, int size);

        // Message thread: the picture at `density` (2 or 3), already decoded.
        void setImage (int density, const juce::Image& image);

        // Any thread: the density (1, 2 or 3) for a display with this many
        // physical pixels per logical unit; above 3, 3.
        static int densityFor (float physicalScale) noexcept;

        struct Choice
        {
            juce::Image image;   // null: draw the 1x picture
            int density = 1;
        };

        // Message thread: the picture to draw at this scale, given the size of
        // the 1x picture. A denser picture that is missing, does not decode, or
        // is not exactly its density times the 1x size counts as absent, and the
        // next lower density is tried.
        Choice pick (float physicalScale, int oneXWidth, int oneXHeight) const;

    private:
        struct Slot
        {
            const void* data = nullptr;
            int size = 0;
            juce::Image image;
            bool tried = false;
        };

        mutable std::array<Slot, 2> slots;   // 2x, 3x
    };
}
