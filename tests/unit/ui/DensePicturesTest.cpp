/*
 * Checks that DensePictures picks the strip that matches the display's pixels per unit, and that
 * the slider, the toggle button and the about panel draw from it. The local helpers build solid 2x
 * and 3x strips whose blue channel marks their density, so a single painted pixel shows which
 * strip was drawn. paintAtScale paints a component through a scaling transform, as a denser
 * display would. densePictures assembles what a control is given from a Given case. Both control
 * tests walk the same scaleCases table and expect the frame colour of the density listed there.
 */
#include "AboutComponent.h"
#include "DensePictures.h"
#include "FilmstripSlider.h"
#include "ImageToggleButton.h"
#include "PixelTestSupport.h"
#include "VelthornAssets.h"

#include <gtest/gtest.h>

#include <vector>

using velthorn::ui::AboutComponent;
using velthorn::ui::DensePictures;
using velthorn::ui::FilmstripSlider;
using velthorn::ui::ImageToggleButton;

using namespace PixelTestSupport;

namespace
{
    // The frames of a strip at a density: solid, and told apart from the
    // same frame at another density by their blue channel.
    juce::Colour denseFrameColour (int index, int density)
    {
        // Red and green come from the 1x frame, so the frame can still be recognised. Blue becomes
        // density * 60 + 1, which gives 121 at 2x and 181 at 3x, so the two dense strips never
        // share a colour.
        const auto c = frameColour (index);
        return juce::Colour::fromRGB (c.getRed(), c.getGreen(), (juce::uint8) (density * 60 + 1));
    }

    juce::Image makeDenseStrip (int frameCount, int frameWidth, int frameHeight, int density)
    {
        // Every frame is density times larger in each direction, stacked top to bottom. For
        // example, 31 frames of 20 x 20 at density 2 make a 40 x 1240 strip.
        juce::Image strip (juce::Image::ARGB, frameWidth * density, frameCount * frameHeight * density, true);
        juce::Graphics g (strip);

        for (int i = 0; i < frameCount; ++i)
        {
            g.setColour (denseFrameColour (i, density));
            // Frame i's band starts at row i * frameHeight * density, so frame 15 at 2x starts at
            // row 600.
            g.fillRect (0, i * frameHeight * density, frameWidth * density, frameHeight * density);
        }

        return strip;
    }

    // The component as the framework paints it on a display of `scale`
    // physical pixels per unit.
    juce::Image paintAtScale (juce::Component& component, float scale)
    {
        // The canvas has the physical pixel size. A 20 x 20 component at scale 1.25 gives a 25 x
        // 25 canvas.
        juce::Image canvas (juce::Image::ARGB, juce::roundToInt (component.getWidth() * scale),
                            juce::roundToInt (component.getHeight() * scale), true);
        juce::Graphics g (canvas);
        // The transform is set before painting, so every unit coordinate the component draws at is
        // multiplied by the scale.
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
        return canvas;
    }

    // What a control was given to draw with besides its 1x strip.
    enum class Given { twoAndThree, twoOnly, twoOfTheWrongSize, nothing };

    // In the wrong-size case each 2x frame is one unit too wide. The table expects such a strip to
    // be refused, so the 1x strip is drawn.
    DensePictures densePictures (Given given, int frames, int frameWidth, int frameHeight)
    {
        DensePictures pictures;

        if (given == Given::twoOfTheWrongSize)
            pictures.setImage (2, makeDenseStrip (frames, frameWidth + 1, frameHeight, 2));
        else if (given != Given::nothing)
            pictures.setImage (2, makeDenseStrip (frames, frameWidth, frameHeight, 2));

        if (given == Given::twoAndThree)
            pictures.setImage (3, makeDenseStrip (frames, frameWidth, frameHeight, 3));

        return pictures;
    }

    // One row of the table: a display scale, what the control was given, and the density whose
    // colour must appear.
    struct ScaleCase
    {
        float scale;
        Given given;
        int drawnDensity;   // 1: the 1x strip
    };

    // The scale rounds up to the next density that was given. Past 3, or when a density is
    // missing, the densest lower strip is used instead.
    const ScaleCase scaleCases[] = {
        { 1.0f,  Given::twoAndThree,       1 },
        { 1.25f, Given::twoAndThree,       2 },
        { 1.5f,  Given::twoAndThree,       2 },
        { 2.0f,  Given::twoAndThree,       2 },
        { 2.5f,  Given::twoAndThree,       3 },
        { 3.0f,  Given::twoAndThree,       3 },
        { 4.0f,  Given::twoAndThree,       3 },   // nothing denser: 3x, enlarged
        { 3.0f,  Given::twoOnly,           2 },   // the next lower density there is
        { 2.0f,  Given::twoOfTheWrongSize, 1 },   // a picture that does not fit is no picture
        { 2.0f,  Given::nothing,           1 },
    };

    juce::String describe (const ScaleCase& c)
    {
        const char* names[] = { "2x and 3x", "2x only", "2x of the wrong size", "no denser strip" };
        // The names are indexed by the enum's ordinal, so their order must follow Given.
        return "scale " + juce::String (c.scale) + ", " + names[(int) c.given];
    }

    juce::Colour expectedColour (int frame, int density)
    {
        // Density 1 means the control's own 1x strip, whose frames carry the plain frameColour.
        return density == 1 ? frameColour (frame) : denseFrameColour (frame, density);
    }
}

TEST (DensePictures, DensityIsTheSmallestSetWithAtLeastTheDisplaysPixelsPerUnit)
{
    struct Case { float scale; int density; };

    // 1.0001 still gives 1 and 2.0000002 still gives 2, so a hair above a whole number stays at
    // it, while 1.1 already moves up to 2. Scales below 1 stay at 1, and scales above 3 stay at 3.
    for (const auto& c : { Case { 0.5f, 1 }, Case { 1.0f, 1 }, Case { 1.0001f, 1 }, Case { 1.1f, 2 },
                           Case { 1.25f, 2 }, Case { 1.5f, 2 }, Case { 1.75f, 2 }, Case { 2.0f, 2 },
                           Case { 2.0000002f, 2 }, Case { 2.25f, 3 }, Case { 2.5f, 3 }, Case { 3.0f, 3 },
                           Case { 4.0f, 3 } })
        EXPECT_EQ (DensePictures::densityFor (c.scale), c.density) << "scale " << c.scale;
}

TEST (DensePictures, EmbeddedBytesGiveThePictureOfTheDensityAskedFor)
{
    DensePictures pictures;
    pictures.setEncoded (2, VelthornAssets::switchStrip_2x_png, VelthornAssets::switchStrip_2x_pngSize);
    pictures.setEncoded (3, VelthornAssets::switchStrip_3x_png, VelthornAssets::switchStrip_3x_pngSize);

    // A null image tells the caller to draw its own 1x strip.
    EXPECT_TRUE (pictures.pick (1.0f, 30, 120).image.isNull()) << "an ordinary display draws the 1x strip";

    const auto two = pictures.pick (2.0f, 30, 120);
    ASSERT_TRUE (two.image.isValid());
    EXPECT_EQ (two.density, 2);
    // The picture is density times the 1x size passed in: 30 x 120 becomes 60 x 240 at 2x and 90 x
    // 360 at 3x.
    EXPECT_EQ (two.image.getBounds(), juce::Rectangle<int> (0, 0, 60, 240));

    const auto three = pictures.pick (2.5f, 30, 120);
    ASSERT_TRUE (three.image.isValid());
    EXPECT_EQ (three.density, 3);
    EXPECT_EQ (three.image.getBounds(), juce::Rectangle<int> (0, 0, 90, 360));
}

TEST (DensePictures, FilmstripSliderDrawsTheFrameOfItsValueFromTheStripOfTheDisplaysDensity)
{
    constexpr int frames = 31, frameSize = 20;

    for (const auto& c : scaleCases)
    {
        SCOPED_TRACE (describe (c));

        FilmstripSlider slider ("knob");
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setStripImage (makeStrip (frames, frameSize, frameSize, false), false, frames);
        slider.setDenserStrips (densePictures (c.given, frames, frameSize, frameSize));
        slider.setBounds (0, 0, frameSize, frameSize);
        // Over the range 0 to 1 with 31 frames, 0.5 * 30 selects frame 15.
        slider.setValue (0.5, juce::dontSendNotification);   // frame 15

        // Frame choice and geometry are those of the 1x strip.
        EXPECT_EQ (slider.frameWidth, frameSize);
        EXPECT_EQ (slider.frameHeight, frameSize);

        const auto canvas = paintAtScale (slider, c.scale);
        const auto expected = expectedColour (15, c.drawnDensity);

        // Only scales 1, 2 and 3 with the matching density copy the frame pixel for pixel, so only
        // these cases check the whole canvas.
        if ((float) c.drawnDensity == c.scale)
        {
            // As many pixels per unit as the strip has: the frame is copied
            // pixel for pixel. Otherwise it is resampled, and its edges soften.
            EXPECT_TRUE (exactlyFilled (canvas, canvas.getBounds(), expected));
        }
        else
        {
            // The centre pixel lies far from the softened edges, so it keeps the frame's exact
            // colour.
            EXPECT_EQ (canvas.getPixelAt (canvas.getWidth() / 2, canvas.getHeight() / 2), expected);
        }
    }
}

TEST (DensePictures, ImageToggleButtonDrawsItsStateFromThePictureOfTheDisplaysDensity)
{
    constexpr int width = 30, height = 60;

    for (const auto& c : scaleCases)
    {
        for (const auto on : { true, false })
        {
            SCOPED_TRACE (describe (c) + (on ? ", on" : ", off"));

            ImageToggleButton button ("switch");
            button.setStripImage (makeStrip (2, width, height, false), false);
            button.setDenserStrips (densePictures (c.given, 2, width, height));
            button.setBounds (0, 0, width, height);
            button.setToggleState (on, juce::dontSendNotification);

            const auto canvas = paintAtScale (button, c.scale);
            // On draws frame 0 and off draws frame 1, in whichever density was picked.
            const auto expected = expectedColour (on ? 0 : 1, c.drawnDensity);

            if ((float) c.drawnDensity == c.scale)
                EXPECT_TRUE (exactlyFilled (canvas, canvas.getBounds(), expected));
            else
                EXPECT_EQ (canvas.getPixelAt (canvas.getWidth() / 2, canvas.getHeight() / 2), expected);
        }
    }
}

TEST (DensePictures, AboutPanelAtTwiceThePixelsShowsTheTwoTimesPictureOneToOne)
{
    AboutComponent panel;

    // Its own face only: the labels are the framework's text.
    juce::Image canvas (juce::Image::ARGB, 800, 800, true);
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        panel.paint (g);
    }

    // Expected result: a white ground with the 2x picture at the origin, unscaled, matching the
    // panel painted at twice the pixels.
    auto expected = juce::Image (juce::Image::ARGB, 800, 800, true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::white);
        g.drawImageAt (juce::ImageFileFormat::loadFrom (VelthornAssets::aboutPicture_2x_png,
                                                        (size_t) VelthornAssets::aboutPicture_2x_pngSize), 0, 0);
    }

    EXPECT_TRUE (samePixels (canvas, expected));
}
