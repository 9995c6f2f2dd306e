/*
 * Runs one sample through the amp. The three tone sections are redesigned from the dB arguments
 * first, so the current settings apply to this very sample. The driven, clipped sample then passes
 * through the low shelf, the peak and the high shelf in turn.
 */
#include "AmpStage.h"

#include "Voicing.h"

#include "DspMaths.h"
#include "SoftClipper.h"

namespace velthorn::dsp
{
    float processAmp (EffectState& state, float x, float driveDb, float lowDb, float midDb, float highDb)
    {
        using namespace voicing;
        state.ampLowShelf.setLowShelf (ampLowShelfHz, ampLowShelfSlope, lowDb);
        state.ampPeak.setPeak (ampMidHz, ampMidOctaves, midDb);
        state.ampHighShelf.setHighShelf (ampHighShelfHz, ampHighShelfSlope, highDb);

        const float driven = applyGainDb (x, driveDb);
        const float clipped = SoftClipper (driven, ampClipThreshold);
        // Each section keeps its own history from call to call, so changing a tone control alters
        // only the coefficients and leaves past samples in place.
        return state.ampHighShelf.process (state.ampPeak.process (state.ampLowShelf.process (clipped)));
    }
}
