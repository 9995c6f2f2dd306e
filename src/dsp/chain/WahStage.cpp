/*
 * Adds the freshly redesigned wah filter's output to the dry sample, one sample per call.
 */
#include "WahStage.h"

namespace velthorn::dsp
{
    float processWah (EffectState& state, float x, float frequency, float gainDb, float damping)
    {
        state.wahFilter.setParameters (frequency, gainDb, damping);
        return x + state.wahFilter.process (x);
    }
}
