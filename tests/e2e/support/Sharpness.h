#pragma once

#include "PictureComposition.h"
#include "ScreenGeometry.h"
#include "Screenshot.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace e2e
{
    // How sharp a picture of the panel is, to tell the panel drawn from
    // pictures of a higher density from the 1x panel enlarged. Test thread
    // only.

    // Test thread: mean squared Laplacian of the luminance over the areas:
    // how much fine detail (edges, strokes, grain) a picture holds there. A
    // picture enlarged from fewer pixels has less of it.
    double laplacianEnergy (const std::function<Rgb (int, int)>& pixel, const std::vector<Rectangle>& areas);

    // Test thread: the composition enlarged to width x height the way the
    // framework enlarges a picture (its default resampling): what the panel
    // would show on a denser display with only the pictures composed.
    juce::Image enlargedTo (const PictureComposition& picture, int width, int height);
}
