/*
 * Applies the fixed cabinet voicing to each amp output. All four sections are designed from the
 * voicing constants, the sample runs through them in series, and the result is scaled by the
 * make-up gain.
 */
#include "CabinetStage.h"

#include "Voicing.h"

#include <cmath>

namespace velthorn::dsp
{
    float processCabinet (EffectState& state, float x)
    {
        using namespace voicing;
        state.cabHighPass.setHighPass (cabinetHighPassHz, cabinetHighPassQ);
        state.cabPeak.setPeak (cabinetDipHz, cabinetDipOctaves, cabinetDipDb);
        state.cabLowPass1.setLowPass (cabinetLowPassHz, cabinetLowPassQ);
        state.cabLowPass2.setLowPass (cabinetLowPassHz, cabinetLowPassQ);

        // The dip runs second, before the two low-passes.
        const float y = state.cabLowPass2.process (state.cabLowPass1.process (state.cabPeak.process (state.cabHighPass.process (x))));

        // The make-up gain is multiplied in double, so the product is rounded to float only once,
        // on return.
        return static_cast<float> (cabinetMakeUpGain() * static_cast<double> (y));
    }
}
