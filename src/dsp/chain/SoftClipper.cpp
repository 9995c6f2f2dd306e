/*
 * Gives the chain's clipper name to the voicing module's quadratic soft clip.
 */
#include "SoftClipper.h"

#include "Voicing.h"

#include <cmath>

namespace velthorn::dsp
{
    float SoftClipper (float x, float threshold)
    {
        return voicing::softClip (x, threshold);
    }
}
