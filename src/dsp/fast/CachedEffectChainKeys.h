#pragma once

// Private to CachedEffectChain: the keyed designs, included by the files that
// follow the knobs (the uniform piece's designs and the pipeline, which
// follows them per sample, so they are inline here).

#include "CachedEffectChain.h"
#include "DspMaths.h"
#include "ParameterMapping.h"

#include <algorithm>
#include <cmath>

namespace velthorn::dsp
{
    // Any thread (on a key it owns). True, with the new key remembered, when
    // the value's bits differ from the key.
    inline bool CachedEffectChain::keyChanges (std::uint64_t& key, float value) noexcept
    {
        const std::uint64_t k = keyOf (value);
        if (k == key)
            return false;
        key = k;
        return true;
    }

    // Audio thread only.
    inline void CachedEffectChain::followWah (const ChainSettings& p)
    {
        const std::uint64_t k0 = keyOf (p.wahFreq), k1 = keyOf (p.wahRes), k2 = keyOf (p.wahGain);
        if (k0 != wahKey[0] || k1 != wahKey[1] || k2 != wahKey[2])
        {
            wahKey[0] = k0;
            wahKey[1] = k1;
            wahKey[2] = k2;
            const float frequency = ParameterMapping::wahFrequencyHz (p.wahFreq);
            wah.setParameters (frequency, ParameterMapping::wahGain (p.wahGain), p.wahRes);
        }
    }

    // Audio thread only. The drive as a factor, and the emphasis filter.
    inline void CachedEffectChain::followDistortion (const ChainSettings& p)
    {
        const std::uint64_t k0 = keyOf (p.distGain), k1 = keyOf (p.distFreq);
        if (k0 != distortionKey[0] || k1 != distortionKey[1])
        {
            distortionKey[0] = k0;
            distortionKey[1] = k1;
            distortionFactor = decibelsToGain (ParameterMapping::distortionGain (p.distGain));
            distortion.setParameters (ParameterMapping::distortionFrequency (p.distFreq),
                                      voicing::distortionEmphasisGainDb, voicing::distortionEmphasisDamping);
        }
    }

    // Audio thread only. The amp's drive as a factor.
    inline void CachedEffectChain::followDrive (const ChainSettings& p)
    {
        if (keyChanges (driveKey, p.ampDrv))
            driveFactor = decibelsToGain (ParameterMapping::ampDrive (p.ampDrv));
    }

    // Audio thread only.
    inline void CachedEffectChain::followLowShelf (const ChainSettings& p)
    {
        if (keyChanges (lowKey, p.ampLo))
            lowShelf.setLowShelf (voicing::ampLowShelfHz, voicing::ampLowShelfSlope, ParameterMapping::tone (p.ampLo));
    }

    // Audio thread only.
    inline void CachedEffectChain::followMidPeak (const ChainSettings& p)
    {
        if (keyChanges (midKey, p.ampMid))
            midPeak.setPeak (voicing::ampMidHz, voicing::ampMidOctaves, ParameterMapping::tone (p.ampMid));
    }

    // Audio thread only.
    inline void CachedEffectChain::followHighShelf (const ChainSettings& p)
    {
        if (keyChanges (highKey, p.ampHi))
            highShelf.setHighShelf (voicing::ampHighShelfHz, voicing::ampHighShelfSlope, ParameterMapping::tone (p.ampHi));
    }

    // Audio thread only. The delay line wraps after a step when (float) next >
    // sampleRate * time - 1 (the time capped at one second, compared in float)
    // or when next reaches the buffer's end. next is a whole number far below
    // 2^24, so (float) next is exact and the float test is next > floor (last):
    // both tests together are next > delayWrapAfter.
    inline void CachedEffectChain::followDelayTime (const ChainSettings& p)
    {
        if (! keyChanges (delayKey, p.delTme))
            return;

        float time = p.delTme;
        if (ParameterMapping::maximumDelayTime < time)
            time = ParameterMapping::maximumDelayTime;
        const int sampleRate = state.sampleRate;
        const float last = static_cast<float> (sampleRate) * time - 1.0f;

        if (std::isnan (last))   // the float test never holds
            delayWrapAfter = sampleRate - 1;
        else if (last < 0.0f)    // it always holds (next is at least 1)
            delayWrapAfter = 0;
        else
            delayWrapAfter = std::min (static_cast<int> (std::floor (last)), sampleRate - 1);
    }

    // Audio thread only. The output level's factor: 100 * mast - 60 dB, each
    // step rounded to float.
    inline void CachedEffectChain::followOutputLevel (const ChainSettings& p)
    {
        if (keyChanges (mastKey, p.mast))
        {
            const float levelDb = ParameterMapping::outputLevel (p.mast);
            outputFactor = static_cast<float> (decibelsToGain (levelDb));
        }
    }
}
