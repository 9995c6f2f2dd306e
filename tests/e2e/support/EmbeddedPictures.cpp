/*
 * Maps each EmbeddedPicture and density to the PNG bytes compiled into VelthornAssets, decodes
 * them with JUCE and hands them out as unpremultiplied 8-bit RGBA. bytesOf picks the bytes through
 * a macro that pastes _png, _2x_png or _3x_png onto the asset's name; decodeEmbeddedPicture looks
 * in a program-wide cache keyed by picture and density and decodes only on a miss.
 */
#include "EmbeddedPictures.h"

#include "VelthornAssets.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>
#include <stdexcept>
#include <string>

namespace e2e
{
    namespace
    {
        // Where a picture's PNG lies in the compiled assets, and the asset name used in error
        // messages.
        struct Bytes
        {
            const char* data;
            int size;
            const char* name;
        };

        // Example: VELTHORN_PICTURE (meterStrip) at density 2 yields meterStrip_2x_png,
        // meterStrip_2x_pngSize and the name "meterStrip_2x"; any density other than 1 or 2 falls
        // to the 3x assets.
        #define VELTHORN_PICTURE(name) density == 1 ? Bytes { VelthornAssets::name##_png, VelthornAssets::name##_pngSize, #name } \
                                     : density == 2 ? Bytes { VelthornAssets::name##_2x_png, VelthornAssets::name##_2x_pngSize, #name "_2x" } \
                                                    : Bytes { VelthornAssets::name##_3x_png, VelthornAssets::name##_3x_pngSize, #name "_3x" }

        Bytes bytesOf (EmbeddedPicture which, int density)
        {
            // Checked first because the macro would send any other density, 0 or 4 alike, to the
            // 3x assets.
            if (density < 1 || density > 3)
                throw std::invalid_argument ("no embedded pictures at density " + std::to_string (density));

            switch (which)
            {
                case EmbeddedPicture::background:
                    return VELTHORN_PICTURE (backgroundPicture);
                case EmbeddedPicture::largeKnobStrip:
                    return VELTHORN_PICTURE (largeKnobStrip);
                case EmbeddedPicture::smallKnobStrip:
                    return VELTHORN_PICTURE (smallKnobStrip);
                case EmbeddedPicture::wahPedalStrip:
                    return VELTHORN_PICTURE (wahPedalStrip);
                case EmbeddedPicture::meterStrip:
                    return VELTHORN_PICTURE (meterStrip);
                case EmbeddedPicture::switchStrip:
                    return VELTHORN_PICTURE (switchStrip);
                case EmbeddedPicture::about:
                    return VELTHORN_PICTURE (aboutPicture);
            }

            // Reached only by a value outside the enum's listed members.
            throw std::invalid_argument ("unknown embedded picture");
        }

        #undef VELTHORN_PICTURE
    }

    RgbaPicture decodeEmbeddedPicture (EmbeddedPicture which, int density)
    {
        // Tests compose the panel many times while they poll; each picture is
        // decoded once per test program.
        static std::map<std::pair<EmbeddedPicture, int>, RgbaPicture> decoded;

        if (const auto found = decoded.find ({ which, density }); found != decoded.end())
            return found->second;

        const auto bytes = bytesOf (which, density);
        const auto image = juce::ImageFileFormat::loadFrom (bytes.data, static_cast<size_t> (bytes.size));

        if (image.isNull())
            throw std::runtime_error (std::string ("the embedded ") + bytes.name + " does not decode");

        RgbaPicture picture;
        picture.width = image.getWidth();
        picture.height = image.getHeight();
        // Four bytes per pixel, multiplied in size_t: a 100 by 50 picture takes 20000 bytes.
        picture.rgba.resize (static_cast<size_t> (picture.width) * static_cast<size_t> (picture.height) * 4);

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        auto* out = picture.rgba.data();

        // Rows top to bottom, pixels left to right, matching RgbaPicture::at's index of (y * width
        // + x) * 4.
        for (int y = 0; y < picture.height; ++y)
        {
            for (int x = 0; x < picture.width; ++x)
            {
                // getPixelColour undoes the framework's premultiplication.
                const auto c = pixels.getPixelColour (x, y);
                *out++ = c.getRed();
                *out++ = c.getGreen();
                *out++ = c.getBlue();
                *out++ = c.getAlpha();
            }
        }

        // Cached only after a successful decode; a picture that fails to decode throws earlier and
        // is tried again on the next call.
        decoded.emplace (std::make_pair (which, density), picture);
        return picture;
    }
}
