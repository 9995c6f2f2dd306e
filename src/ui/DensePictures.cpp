#include "DensePictures.h"

#include <cmath>

namespace velthorn::ui
{
    void DensePictures::setEncoded (int density, const void* data, int size)
    {
        jassert (density == 2 || density == 3);

        if (density == 2 || density == 3)
            slots[(size_t) (density - 2)] = { data, size, {}, false };
    }

    void DensePictures::setImage (int density, const juce::Image& image)
    {
        jassert (density == 2 || density == 3);

        if (density == 2 || density == 3)
            slots[(size_t) (density - 2)] = { nullptr, 0, image, true };
    }

    int DensePictures::densityFor (float physicalScale) noexcept
    {
        // A hair of tolerance, so a scale computed as 2.0000002 still takes 2x.
        const auto wanted = (int) std::ceil (physicalScale - 1.0e-3f);
        return juce::jlimit (1, 3, wanted);
    }

    DensePictures::Choice DensePictures::pick (float physicalScale, int oneXWidth, int oneXHeight) const
    {
        for (auto density = densityFor (physicalScale); density >= 2; --density)
        {
            auto& slot = slots[(size_t) (density - 2)];

            if (! slot.tried)
            {
                slot.tried = true;

                // The cache keys a picture by its address: every control and
                // panel showing the same strip shares one decoded copy.
                if (slot.data != nullptr && slot.size > 0)
                    slot.image = juce::ImageCache::getFromMemory (slot.data, slot.size);
            }

            if (slot.image.isValid() && oneXWidth > 0 && oneXHeight > 0
                 && slot.image.getWidth() == oneXWidth * density
                 && slot.image.getHeight() == oneXHeight * density)
                return { slot.image, density };
        }

        return {};
    }
}
