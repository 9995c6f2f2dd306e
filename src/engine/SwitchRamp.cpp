#include "SwitchRamp.h"

#include <algorithm>
#include <cmath>

namespace velthorn::engine
{
    namespace
    {
        int rampLength (double sampleRate) noexcept
        {
            return std::max (1, static_cast<int> (std::lround (sampleRate * SwitchRamp::rampSeconds)));
        }
    }

    int SwitchRamp::samplesSmoothed (double sampleRate) noexcept
    {
        return 1 + rampLength (sampleRate);
    }

    void SwitchRamp::prepare (double sampleRate) noexcept
    {
        length = rampLength (sampleRate);
        position = length;
        switchPending = false;
        bridging = false;
        correction = 0.0f;
        last = 0.0f;
        beforeLast = 0.0f;
    }

    void SwitchRamp::process (float* samples, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        constexpr double pi = 3.141592653589793;
        int j = 0;

        for (; j < numSamples && isActive(); ++j)
        {
            // Where the waveform was heading: on along its last slope.
            const float expected = last + (last - beforeLast);

            if (switchPending)
            {
                // The first sample of the new sound is still partly the old
                // one's (the clippers work from the sample before), so it is
                // bridged over, and the offset taken at the next.
                samples[j] = std::isfinite (expected) ? expected : samples[j];
                switchPending = false;
                bridging = true;
            }
            else
            {
                if (bridging)
                {
                    correction = std::isfinite (expected - samples[j]) ? expected - samples[j] : 0.0f;
                    position = 0;
                    bridging = false;
                }

                // From the whole offset down to none, with no corner at
                // either end.
                const double weight = 0.5 * (1.0 + std::cos (pi * position / length));
                samples[j] += static_cast<float> (correction * weight);
                ++position;
            }

            beforeLast = last;
            last = samples[j];
        }

        // The rest passes untouched; only its last two samples are kept.
        if (j < numSamples)
        {
            beforeLast = numSamples - j >= 2 ? samples[numSamples - 2] : last;
            last = samples[numSamples - 1];
        }
    }
}
