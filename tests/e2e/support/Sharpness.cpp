/*
 * Measures fine detail as the mean squared discrete Laplacian of luminance over chosen areas. Also
 * enlarges a composed picture into a JUCE image with the framework's default resampling, so a test
 * can compare a panel drawn from denser pictures with one merely scaled up.
 */
#include "Sharpness.h"

namespace e2e
{
    double laplacianEnergy (const std::function<Rgb (int, int)>& pixel, const std::vector<Rectangle>& areas)
    {
        const auto luminance = [&] (int x, int y)
        {
            const auto c = pixel (x, y);
            // Weights the channels with the Rec. 709 luma coefficients, so green counts most and
            // blue least.
            return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
        };

        double sum = 0.0;
        long count = 0;

        for (const auto& a : areas)
        {
            // The outer row and column of each area are skipped so that all four neighbours fall
            // inside it. Areas narrower or shorter than 3 add nothing.
            for (int y = a.y + 1; y < a.y + a.height - 1; ++y)
            {
                for (int x = a.x + 1; x < a.x + a.width - 1; ++x)
                {
                    // The 4-neighbour Laplacian is zero on a flat or linear ramp. One pixel 10
                    // brighter than its flat neighbours gives 40, which adds 1600.
                    const auto l = 4.0 * luminance (x, y) - luminance (x - 1, y) - luminance (x + 1, y)
                                   - luminance (x, y - 1) - luminance (x, y + 1);
                    sum += l * l;
                    ++count;
                }
            }
        }

        // Areas that contribute no pixels give 0 rather than a division by zero.
        return count > 0 ? sum / static_cast<double> (count) : 0.0;
    }

    juce::Image enlargedTo (const PictureComposition& picture, int width, int height)
    {
        juce::Image small (juce::Image::RGB, picture.width(), picture.height(), false);

        for (int y = 0; y < picture.height(); ++y)
        {
            for (int x = 0; x < picture.width(); ++x)
            {
                const auto c = picture.pixel (x, y);
                small.setPixelAt (x, y, juce::Colour::fromRGB (static_cast<juce::uint8> (c.red), static_cast<juce::uint8> (c.green),
                                                               static_cast<juce::uint8> (c.blue)));
            }
        }

        // Cleared to black before drawing. drawImage stretches the whole small image over the
        // whole large one.
        juce::Image large (juce::Image::RGB, width, height, true);
        juce::Graphics g (large);
        g.drawImage (small, 0, 0, large.getWidth(), large.getHeight(), 0, 0, small.getWidth(), small.getHeight());
        return large;
    }
}
