/*
 * Drives the sample by gainDb, adds the band-pass emphasis of that driven signal and soft-clips
 * the sum.
 */
#include "DistortionStage.h"

#include "Voicing.h"

#include "DspMaths.h"
#include "SoftClipper.h"

namespace velthorn::dsp
{
    float processDistortion (EffectState& state, float x, float gainDb, float frequency)
    {
        using namespace voicing;
        state.distFilter.setParameters (frequency, distortionEmphasisGainDb, distortionEmphasisDamping);

        const float driven = applyGainDb (x, gainDb);
        // The filter output is added to the driven sample. A runaway filter returns 0, which
        // leaves only the driven sample going into the clipper.
        const float emphasised = state.distFilter.process (driven) + driven;
        return SoftClipper (emphasised, distortionClipThreshold);
    }
}
