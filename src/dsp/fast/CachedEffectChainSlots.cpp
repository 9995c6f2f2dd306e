#include "CachedEffectChain.h"

#include "EffectSlots.h"
#include "ParameterMapping.h"

#include <cmath>
#include <cstddef>

// The slot functions of CachedEffectChain, and the sample-by-sample run that
// calls them (kept in this file so that they inline into it). Each hands a
// result in which two NaNs may have met to the literal slot, on state it has
// not touched yet (see CachedEffectChain.cpp).
namespace velthorn::dsp
{
    float CachedEffectChain::processWahSlot (float sample, float wahFreq, float wahRes, float wahGain)
    {
        keysValid = false;
        const float frequency = ParameterMapping::wahFrequencyHz (wahFreq);

        const float gainDb = ParameterMapping::wahGain (wahGain);

        wah.setParameters (frequency, gainDb, wahRes);

        // The filter never returns NaN, so at most the sample is NaN in the sum.
        return sample + wah.process (sample);
    }

    float CachedEffectChain::driveDistortion (float sample, float distGain, float distFreq)
    {
        keysValid = false;
        const float gainDb = ParameterMapping::distortionGain (distGain);
        const float frequency = ParameterMapping::distortionFrequency (distFreq);

        distortion.setParameters (frequency, voicing::distortionEmphasisGainDb, voicing::distortionEmphasisDamping);

        return static_cast<float> (distortionGain.gainFor (gainDb) * static_cast<double> (sample));
    }

    float CachedEffectChain::processDistortionSlot (float sample, float distGain, float distFreq)
    {
        const float driven = driveDistortion (sample, distGain, distFreq);
        if (oversampled)   // no literal code to match: a NaN goes through the anti-aliased clip
            return distortionClipper.process (distortion.process (driven) + driven);

        if (std::isnan (driven))   // gain and sample may both be NaN; the filter has not run yet
            return dsp::processDistortionSlot (state, sample, distGain, distFreq);

        // The filter never returns NaN and driven is not NaN, so neither is the
        // sum, and the clip never sees a NaN (with x and |x| both NaN in its
        // last product, the sign would be the compiler's choice).
        const float emphasised = distortion.process (driven) + driven;
        return voicing::softClip (emphasised, voicing::distortionClipThreshold);
    }

    float CachedEffectChain::emphasiseForDistortion (float sample, float distGain, float distFreq)
    {
        const float driven = driveDistortion (sample, distGain, distFreq);
        return distortion.process (driven) + driven;
    }

    float CachedEffectChain::processAmpSlot (float sample, float ampDrv, float ampLo, float ampMid, float ampHi)
    {
        return runAmpSlot (sample, ampDrv, ampLo, ampMid, ampHi, false);
    }

    float CachedEffectChain::runAmpSlot (float sample, float ampDrv, float ampLo, float ampMid, float ampHi,
                                         bool afterDistortion)
    {
        keysValid = false;
        const float driveDb = ParameterMapping::ampDrive (ampDrv);
        const float lowDb = ParameterMapping::tone (ampLo);
        const float midDb = ParameterMapping::tone (ampMid);
        const float highDb = ParameterMapping::tone (ampHi);

        // Amp: tone stack designs (skipped while the knobs rest), drive, clip, tone stack.
        lowShelf.setLowShelf (voicing::ampLowShelfHz, voicing::ampLowShelfSlope, lowDb);
        midPeak.setPeak (voicing::ampMidHz, voicing::ampMidOctaves, midDb);
        highShelf.setHighShelf (voicing::ampHighShelfHz, voicing::ampHighShelfSlope, highDb);

        const double driveFactor = driveGain.gainFor (driveDb);
        const float driven = static_cast<float> (driveFactor * static_cast<double> (sample));
        if (std::isnan (driven) && ! oversampled)   // gain and sample may both be NaN; nothing has run yet
            return dsp::processAmpSlot (state, sample, ampDrv, ampLo, ampMid, ampHi);

        // After the distortion, anti-aliased, the sample is the distortion's
        // emphasised signal, and both clips and the drive are taken together.
        const float clipped = afterDistortion ? clipperPair.process (sample, driveFactor)
                            : oversampled     ? ampClipper.process (driven)
                                              : voicing::softClip (driven, voicing::ampClipThreshold);
        const float amplified = highShelf.process (midPeak.process (lowShelf.process (clipped)));

        // Cabinet: a fixed voicing, designed the first time the slot runs.
        if (! cabinetDesigned)
            designCabinet();

        const float y = cabLowPass2.process (cabLowPass1.process (cabPeak.process (cabHighPass.process (amplified))));
        return static_cast<float> (cabinetMakeUpGain * static_cast<double> (y));
    }

    float CachedEffectChain::processDelaySlot (float sample, float delTme, float delAm)
    {
        float t = delTme;
        if (ParameterMapping::maximumDelayTime < t)
            t = ParameterMapping::maximumDelayTime;

        float& stored = state.delayBuffer[static_cast<std::size_t> (state.delayWriteIndex)];
        const float d = stored;
        const float out = sample + d;
        const float echo = static_cast<float> ((static_cast<double> (d) + static_cast<double> (sample)) * static_cast<double> (delAm));

        // Sample, stored value and amount may each be NaN: the literal step decides.
        if (std::isnan (out) || std::isnan (echo))
            return dsp::processDelaySlot (state, sample, delTme, delAm);

        stored = echo;
        ++state.delayWriteIndex;

        // The loop-length test after the increment, in float, and the buffer's end
        // for a NaN time, for which the first test never wraps.
        const float lastPosition = static_cast<float> (state.sampleRate) * t - 1.0f;
        if (static_cast<float> (state.delayWriteIndex) > lastPosition || state.delayWriteIndex >= state.sampleRate)
            state.delayWriteIndex = 0;

        return out;
    }

    float CachedEffectChain::applyOutputLevel (float sample, float mast)
    {
        keysValid = false;
        const float levelDb = ParameterMapping::outputLevel (mast);
        const float gain = static_cast<float> (outputGain.gainFor (levelDb));
        const float out = gain * sample;

        // Gain and sample may both be NaN: the literal level decides.
        if (std::isnan (out))
            return dsp::applyOutputLevel (sample, mast);

        return out;
    }

    void CachedEffectChain::processSampleBySample (float* samples, const ChainSettings* settings, int n)
    {
        for (int j = 0; j < n; ++j)
        {
            const ChainSettings& p = settings[j];
            if (p.mastOn == 0)
                continue;

            // Anti-aliased, the distortion's clip waits for the amp's when both run.
            const bool paired = oversampled && p.distOn != 0 && p.ampOn != 0;

            float s = samples[j];
            if (p.wahOn != 0)
                s = processWahSlot (s, p.wahFreq, p.wahRes, p.wahGain);
            if (p.distOn != 0)
                s = paired ? emphasiseForDistortion (s, p.distGain, p.distFreq) : processDistortionSlot (s, p.distGain, p.distFreq);
            if (p.ampOn != 0)
                s = runAmpSlot (s, p.ampDrv, p.ampLo, p.ampMid, p.ampHi, paired);
            if (p.delOn != 0)
                s = processDelaySlot (s, p.delTme, p.delAm);
            samples[j] = applyOutputLevel (s, p.mast);
        }
    }
}
