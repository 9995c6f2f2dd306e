/*
 * Builds and resets the chain's state for one device run. The constructor sizes the delay memory
 * and sets each filter's design rate from the device rate and the oversampling factor. restart
 * returns everything to that made state in place, reusing the allocations.
 */
#include "EffectState.h"

#include <algorithm>

namespace velthorn::dsp
{
    namespace
    {
        int chainRate (int deviceRate, int oversampling)
        {
            // A factor below 1 counts as 1, so the chain never runs slower than the device.
            return deviceRate * std::max (oversampling, 1);
        }
    }

    // The oversampling member is clamped the same way, so the phase vectors get oversampling - 1
    // entries, none at factor 1.
    EffectState::EffectState (int deviceRate, int factor)
        : sampleRate (chainRate (deviceRate, factor)),
          oversampling (std::max (factor, 1)),
          // value-initialised: one second of silence
          delayBuffer (new float[static_cast<size_t> (std::max (sampleRate, 0))]()),
          wahFilter (deviceRate),
          distFilter (deviceRate),
          cabHighPass (sampleRate),
          cabLowPass1 (sampleRate),
          cabLowPass2 (sampleRate),
          cabPeak (sampleRate),
          ampLowShelf (sampleRate),
          ampPeak (sampleRate),
          ampHighShelf (sampleRate),
          wahPhases (static_cast<size_t> (oversampling - 1), FourPoleFilter (deviceRate)),
          distPhases (static_cast<size_t> (oversampling - 1), FourPoleFilter (deviceRate))
    {
    }

    void EffectState::restart() noexcept
    {
        delayWriteIndex = 0;
        // Zeroes exactly the sampleRate floats the constructor allocated; a negative rate zeroes
        // none.
        std::fill_n (delayBuffer.get(), std::max (sampleRate, 0), 0.0f);

        // The device rate is read back from wahFilter, because the state keeps only the chain
        // rate, and the four-pole filters must be remade at the device rate.
        const int deviceRate = wahFilter.sampleRate;
        wahFilter = FourPoleFilter (deviceRate);
        distFilter = FourPoleFilter (deviceRate);
        // Assigning each element keeps the vectors' sizes, so nothing is allocated.
        for (auto* phases : { &wahPhases, &distPhases })
            for (auto& phase : *phases)
                phase = FourPoleFilter (deviceRate);

        // The biquads are remade at the chain rate, as in the constructor.
        cabHighPass = BiquadSection (sampleRate);
        cabLowPass1 = BiquadSection (sampleRate);
        cabLowPass2 = BiquadSection (sampleRate);
        cabPeak = BiquadSection (sampleRate);
        ampLowShelf = BiquadSection (sampleRate);
        ampPeak = BiquadSection (sampleRate);
        ampHighShelf = BiquadSection (sampleRate);
    }
}
