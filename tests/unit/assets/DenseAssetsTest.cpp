// The 2x and 3x pictures beside every 1x picture: exactly their density
// times its size, and the same drawing at a finer grid: averaged back down
// to 1x they come close to the 1x picture, while holding detail of their own.

#include "AssetTable.h"

#include "VelthornAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velthorn::test
{
namespace
{

struct DenseCase
{
    AssetCase oneX;
    int density;
    const char* data;
    int size;
};

std::ostream& operator<< (std::ostream& out, const DenseCase& c) { return out << c.oneX.name << " at " << c.density << "x"; }

std::vector<DenseCase> denseCases()
{
    struct Bytes { const char* name; const char* twice; int twiceSize; const char* thrice; int thriceSize; };

    #define VELTHORN_DENSE(name) Bytes { #name, VelthornAssets::name##_2x_png, VelthornAssets::name##_2x_pngSize, \
                                         VelthornAssets::name##_3x_png, VelthornAssets::name##_3x_pngSize }
    const Bytes bytes[] = {
        VELTHORN_DENSE (backgroundPicture), VELTHORN_DENSE (largeKnobStrip), VELTHORN_DENSE (smallKnobStrip),
        VELTHORN_DENSE (wahPedalStrip), VELTHORN_DENSE (meterStrip), VELTHORN_DENSE (switchStrip),
        VELTHORN_DENSE (aboutPicture),
    };
    #undef VELTHORN_DENSE

    std::vector<DenseCase> cases;

    for (const auto& b : bytes)
    {
        cases.push_back ({ assetNamed (b.name), 2, b.twice, b.twiceSize });
        cases.push_back ({ assetNamed (b.name), 3, b.thrice, b.thriceSize });
    }

    return cases;
}

// Channel values of a pixel, premultiplied, 0..255.
void channels (const juce::Image::BitmapData& data, int x, int y, double (&out)[4])
{
    const auto p = data.getPixelColour (x, y);
    const auto a = p.getFloatAlpha();
    out[0] = p.getRed() * a; out[1] = p.getGreen() * a; out[2] = p.getBlue() * a; out[3] = p.getAlpha();
}

class DenseAsset : public ::testing::TestWithParam<DenseCase> {};

TEST_P (DenseAsset, IsItsDensityTimesTheOneTimesSize)
{
    const auto& c = GetParam();
    ASSERT_NE (c.data, nullptr);

    const auto image = juce::ImageFileFormat::loadFrom (c.data, static_cast<size_t> (c.size));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.oneX.width * c.density);
    EXPECT_EQ (image.getHeight(), c.oneX.height * c.density);
    EXPECT_EQ (image.getHeight() % c.oneX.frames, 0) << "every frame is whole";
}

TEST_P (DenseAsset, AveragedDownItIsTheOneTimesPictureAndItHasDetailOfItsOwn)
{
    const auto& c = GetParam();
    const auto dense = juce::ImageFileFormat::loadFrom (c.data, static_cast<size_t> (c.size));
    const auto oneX = decode (c.oneX);
    ASSERT_EQ (dense.getWidth(), oneX.getWidth() * c.density);
    ASSERT_EQ (dense.getHeight(), oneX.getHeight() * c.density);

    const juce::Image::BitmapData denseData (dense, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData oneXData (oneX, juce::Image::BitmapData::readOnly);

    // How far each block of density x density pixels, averaged, is from the
    // 1x pixel it covers; and how much the pixels inside a block differ from
    // their average (zero for a picture merely enlarged).
    double offAverage = 0.0, withinBlocks = 0.0;
    const auto n = c.density * c.density;

    for (int y = 0; y < oneX.getHeight(); ++y)
    {
        for (int x = 0; x < oneX.getWidth(); ++x)
        {
            double block[16][4], mean[4] = {};

            for (int i = 0; i < n; ++i)
            {
                channels (denseData, x * c.density + i % c.density, y * c.density + i / c.density, block[i]);

                for (int k = 0; k < 4; ++k)
                    mean[k] += block[i][k] / n;
            }

            double one[4];
            channels (oneXData, x, y, one);

            for (int k = 0; k < 4; ++k)
            {
                offAverage += std::abs (mean[k] - one[k]);

                for (int i = 0; i < n; ++i)
                    withinBlocks += std::abs (block[i][k] - mean[k]) / n;
            }
        }
    }

    const auto values = 4.0 * oneX.getWidth() * oneX.getHeight();
    offAverage /= values;
    withinBlocks /= values;

    std::cout << c << ": averaged down " << offAverage << " from the 1x picture, "
              << withinBlocks << " of detail inside its blocks\n";

    EXPECT_LT (offAverage, 3.0);
    EXPECT_GT (withinBlocks, 0.5);
}

INSTANTIATE_TEST_SUITE_P (EveryPicture, DenseAsset, ::testing::ValuesIn (denseCases()),
                          [] (const ::testing::TestParamInfo<DenseCase>& info)
                          {
                              return std::string (info.param.oneX.name) + "_" + std::to_string (info.param.density) + "x";
                          });

} // namespace
} // namespace velthorn::test
