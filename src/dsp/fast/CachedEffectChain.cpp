#include "CachedEffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// The mappings, the soft clip and the delay step are written out in this
// class's files as the literal slots and stages write them (same operations,
// same order, same precision), so that they inline into the slots and the
// pipeline. The equivalence tests render both side by side and compare every
// bit.
//
// NaNs need one more rule. When both operands of a commutative operation are
// NaN, the result carries the sign and payload of whichever the compiler put
// first, and that choice differs between this code and the literal code. A
// result that is not NaN never met a NaN, so its bits are fixed; wherever two
// NaNs can meet here, a NaN result is therefore handed to the literal code
// itself (on state that has not been touched yet), which gives the literal
// bits. That only happens once a parameter or a sample is already NaN.
namespace velthorn::dsp
{
    namespace
    {
        // True when settings[1 .. n-1] all have the bits of settings[0]. The
        // differences are gathered word by word and looked at every 16 samples,
        // so the loop stays short and a moving control stops it early.
        // Audio thread (pure function).
        bool sameSettingsThroughout (const ChainSettings* settings, int n) noexcept
        {
            constexpr std::size_t words = sizeof (ChainSettings) / sizeof (std::uint32_t);
            static_assert (sizeof (ChainSettings) == words * sizeof (std::uint32_t), "no padding to compare");

            const auto* const bytes = reinterpret_cast<const unsigned char*> (settings);
            std::uint32_t first[words];
            std::memcpy (first, bytes, sizeof first);

            for (int start = 1; start < n; start += 16)
            {
                std::uint32_t difference[words] = {};
                const int end = std::min (n, start + 16);
                for (int j = start; j < end; ++j)
                {
                    for (std::size_t w = 0; w < words; ++w)
                    {
                        std::uint32_t v;
                        std::memcpy (&v, bytes + static_cast<std::size_t> (j) * sizeof (ChainSettings) + w * sizeof v, sizeof v);
                        difference[w] |= v ^ first[w];
                    }
                }

                std::uint32_t any = 0;
                for (auto d : difference)
                    any |= d;
                if (any != 0)
                    return false;
            }
            return true;
        }

        // Still controls are the usual case: then every sample of the piece has
        // the same settings (compared as bits), and the piece runs a pipeline
        // made for the slots that are on, with no test per sample. It looks for
        // NaNs once, in its output. That finds them all when the delay's amount
        // is finite and not zero (or the delay is off): an echo is NaN only when
        // the delay's output is, which reaches the output level, and every other
        // NaN reaches it too (the four-pole filters swallow their own). Other
        // amounts take the general pipeline, which checks every echo.
        // Audio thread (pure function).
        bool isUniformPiece (const ChainSettings* settings, int n) noexcept
        {
            return sameSettingsThroughout (settings, n)
                && (settings->delOn == 0 || (std::isfinite (settings->delAm) && settings->delAm != 0.0f));
        }
    }

    CachedEffectChain::CachedEffectChain (EffectState& s, int maximumBlockSize)
        : state (s),
          wah (s.wahFilter, s.wahPhases.data(), static_cast<int> (s.wahPhases.size())),
          distortion (s.distFilter, s.distPhases.data(), static_cast<int> (s.distPhases.size())),
          lowShelf (s.ampLowShelf),
          midPeak (s.ampPeak),
          highShelf (s.ampHighShelf),
          cabHighPass (s.cabHighPass),
          cabPeak (s.cabPeak),
          cabLowPass1 (s.cabLowPass1),
          cabLowPass2 (s.cabLowPass2),
          // +15 dB, written as the cabinet stage writes it.
          cabinetMakeUpGain (voicing::cabinetMakeUpGain()),
          oversampled (s.oversampling > 1),
          capacity (maximumBlockSize > 0 ? maximumBlockSize : 512),
          pieceInput (static_cast<std::size_t> (capacity)),
          ampLine (static_cast<std::size_t> (capacity)),
          overwrittenPositions (static_cast<std::size_t> (capacity)),
          overwrittenValues (static_cast<std::size_t> (capacity))
    {
        if (oversampled)
            for (auto* section : { &lowShelf, &midPeak, &highShelf, &cabHighPass, &cabPeak, &cabLowPass1, &cabLowPass2 })
                section->keepOutputHistoryInDouble (true);
    }

    void CachedEffectChain::restart() noexcept
    {
        state.restart();

        // Every cache back to "never designed", describing the fresh filters.
        for (auto* section : { &lowShelf, &midPeak, &highShelf, &cabHighPass, &cabPeak, &cabLowPass1, &cabLowPass2 })
            section->forgetDesign();
        wah.forgetDesign();
        distortion.forgetDesign();
        cabinetDesigned = false;

        distortionGain.forget();
        driveGain.forget();
        outputGain.forget();

        distortionClipper.reset();
        ampClipper.reset();
        clipperPair.reset();

        keysValid = false;
        distortionFactor = 0.0;
        driveFactor = 0.0;
        outputFactor = 0.0f;
        delayWrapAfter = 0;
        overwrites = 0;
        sawNaN = false;
    }

    //==============================================================================
    void CachedEffectChain::processBlock (float* samples, const ChainSettings* settings, int n)
    {
        for (int offset = 0; offset < n; offset += capacity)
            processPiece (samples + offset, settings + offset, std::min (capacity, n - offset));
    }

    void CachedEffectChain::processPiece (float* samples, const ChainSettings* settings, int n)
    {
        if (n <= 0)
            return;

        // Below the pipeline's depth its filling and draining cost more than it
        // saves: such pieces (tiny device blocks) run sample by sample.
        if (n < pipelineStages)
        {
            processSampleBySample (samples, settings, n);
            return;
        }

        // Kept so the piece can run again from its start if a NaN turns up.
        const Histories saved = saveHistories();
        std::copy_n (samples, n, pieceInput.begin());
        overwrites = 0;
        sawNaN = false;

        if (! keysValid)
        {
            // Force every stage to map and design afresh on its first sample.
            for (auto* key : { &wahKey[0], &wahKey[1], &wahKey[2], &distortionKey[0], &distortionKey[1], &driveKey,
                               &lowKey, &midKey, &highKey, &mastKey, &delayKey })
                *key = noKey;
            keysValid = true;
        }

        runPipeline (isUniformPiece (settings, n), samples, settings, n);

        if (sawNaN)
            runAgainSampleBySample (saved, samples, settings, n);
    }

    // Where NaNs met, their bits are the compiler's choice: undo the piece and
    // run it sample by sample, which hands them to the literal code.
    void CachedEffectChain::runAgainSampleBySample (const Histories& saved, float* samples,
                                                    const ChainSettings* settings, int n)
    {
        restoreHistories (saved);
        for (int k = overwrites - 1; k >= 0; --k)
            state.delayBuffer[static_cast<std::size_t> (overwrittenPositions[static_cast<std::size_t> (k)])]
                = overwrittenValues[static_cast<std::size_t> (k)];
        std::copy_n (pieceInput.begin(), n, samples);
        processSampleBySample (samples, settings, n);
    }
}
