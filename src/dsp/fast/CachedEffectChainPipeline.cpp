#include "CachedEffectChain.h"

#include "CachedEffectChainKeys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace velthorn::dsp
{
    // One run of the pipeline over a piece. At step t, stage k works on sample
    // t - k. The stages, in the chain's order: wah; distortion; drive, clip
    // and low shelf; mid peak; high shelf; the four cabinet sections (the last
    // with the make-up gain); delay; output level. Each stage reads only its
    // own state and its own sample's settings, and computes exactly what the
    // slot functions compute, without their NaN hand-over (a NaN anywhere
    // sends the piece round again).
    //
    // The run's pointers, delay position and NaN flag are held here, in an
    // object local to the run, so that they can live in registers; the full
    // pipeline's step and its stages are inline, all in this one file, so
    // that they inline into the loop.
    //
    // Audio thread only.
    template <bool uniform, unsigned slotMask, bool oversampled>
    class CachedEffectChain::Pipeline final
    {
    public:
        // Audio thread only. The filters begin a run from their histories.
        Pipeline (CachedEffectChain& chain, float* samples, const ChainSettings* settings, int n) noexcept;

        // Audio thread only. Prologue, the full pipeline, epilogue; then the
        // run's delay position, overwrites and NaN flag, and the filters'
        // histories, back to the chain.
        void run();

    private:
        // The full pipeline's step and everything it calls are forced inline:
        // split into functions for reading, they are still one loop body, as
        // the per-sample chain's hot loop must be. The prologue's and the
        // epilogue's steps (pipelineStages - 1 each a piece) stay out of line.

        // Audio thread only. A step of the prologue or the epilogue.
        [[gnu::noinline]] void edgeStep (int t);

        // Audio thread only. One step. checked: the prologue and epilogue,
        // where some stages are idle.
        template <bool checked>
        [[gnu::always_inline]] inline void step (int t);

        // Audio thread only. Whether the stage has a sample at step t (asked
        // only when checked), and the slot runs for that sample.
        template <bool checked>
        [[gnu::always_inline]] inline bool takes (int t, int stage, unsigned slot) const noexcept;
        // Audio thread only. Whether a slot runs for sample i: known in advance for a uniform piece.
        [[gnu::always_inline]] inline bool runs (unsigned slot, int i) const noexcept;
        // Audio thread only. Anti-aliased, whether sample i takes the
        // distortion's and the amp's clips together (see AntiderivativeClipperPair).
        [[gnu::always_inline]] inline bool pairedWithAmp (int i) const noexcept;
        // Audio thread only. A biquad stage's step on sample i.
        [[gnu::always_inline]] inline double stepSection (CachedBiquad& section, double x, int i) noexcept;
        // Audio thread only. A biquad stage after the first on the amp's line.
        [[gnu::always_inline]] inline void filterAmpLine (CachedBiquad& section, int i) noexcept;

        // Audio thread only. The stages, each on its sample i.
        [[gnu::always_inline]] inline void wahStage (int i);
        [[gnu::always_inline]] inline void distortionStage (int i);
        [[gnu::always_inline]] inline void driveStage (int i);   // drive, clip and low shelf
        [[gnu::always_inline]] inline void midStage (int i);
        [[gnu::always_inline]] inline void highStage (int i);
        [[gnu::always_inline]] inline void cabinetInputStage (int i);
        [[gnu::always_inline]] inline void cabinetOutputStage (int i);   // the last section and the make-up gain
        [[gnu::always_inline]] inline void delayStage (int i);
        [[gnu::always_inline]] inline void outputStage (int i);

        // Audio thread only. After the last step.
        void finish();

        CachedEffectChain& chain;
        float* const samples;
        const ChainSettings* const settings;
        const int n;
        double* const ampLine;
        float* const delayBuffer;
        int* const overwrittenPositions;
        float* const overwrittenValues;
        int delayWriteIndex;
        int overwrites;
        bool sawNaN;
        const double delayAmount;   // a uniform piece's delAm
    };

    namespace
    {
        // Audio thread (pure function). Whether samples[0 .. n-1] hold a NaN. A
        // NaN's magnitude bits are above those of infinity; compared as integers
        // so that the loop runs on vectors.
        bool anyNaN (const float* samples, int n) noexcept
        {
            std::uint32_t nanFound = 0;
            for (int j = 0; j < n; ++j)
            {
                std::uint32_t bits;
                std::memcpy (&bits, samples + j, sizeof bits);
                nanFound |= (bits & 0x7fffffffu) > 0x7f800000u ? 1u : 0u;
            }
            return nanFound != 0;
        }
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::Pipeline (CachedEffectChain& c, float* s,
                                                                          const ChainSettings* p, int count) noexcept
        : chain (c), samples (s), settings (p), n (count), ampLine (c.ampLine.data()),
          delayBuffer (c.state.delayBuffer.get()), overwrittenPositions (c.overwrittenPositions.data()),
          overwrittenValues (c.overwrittenValues.data()), delayWriteIndex (c.state.delayWriteIndex),
          overwrites (c.overwrites), sawNaN (c.sawNaN), delayAmount (static_cast<double> (p->delAm))
    {
        for (auto* b : { &c.lowShelf, &c.midPeak, &c.highShelf, &c.cabHighPass, &c.cabPeak, &c.cabLowPass1, &c.cabLowPass2 })
            b->beginRun();
        c.wah.beginRun();
        c.distortion.beginRun();
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::run()
    {
        const int full = std::min (n, pipelineStages - 1);
        int t = 0;
        for (; t < full; ++t)
            edgeStep (t);
        for (; t < n; ++t)
            step<false> (t);
        for (; t < n + pipelineStages - 1; ++t)
            edgeStep (t);

        finish();
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::edgeStep (int t)
    {
        step<true> (t);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    template <bool checked>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::step (int t)
    {
        if (takes<checked> (t, 0, wahSlot))
            wahStage (t);
        if (takes<checked> (t, 1, distortionSlot))
            distortionStage (t - 1);
        if (takes<checked> (t, 2, ampSlot))
            driveStage (t - 2);
        if (takes<checked> (t, 3, ampSlot))
            midStage (t - 3);
        if (takes<checked> (t, 4, ampSlot))
            highStage (t - 4);
        if (takes<checked> (t, 5, ampSlot))
            cabinetInputStage (t - 5);
        if (takes<checked> (t, 6, ampSlot))
            filterAmpLine (chain.cabPeak, t - 6);
        if (takes<checked> (t, 7, ampSlot))
            filterAmpLine (chain.cabLowPass1, t - 7);
        if (takes<checked> (t, 8, ampSlot))
            cabinetOutputStage (t - 8);
        if (takes<checked> (t, 9, delaySlot))
            delayStage (t - 9);
        if ((! checked || static_cast<unsigned> (t - 10) < static_cast<unsigned> (n))
            && (uniform || settings[t - 10].mastOn != 0))
            outputStage (t - 10);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    template <bool checked>
    inline bool CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::takes (int t, int stage,
                                                                                   unsigned slot) const noexcept
    {
        return (! checked || static_cast<unsigned> (t - stage) < static_cast<unsigned> (n)) && runs (slot, t - stage);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline bool CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::runs (unsigned slot, int i) const noexcept
    {
        if constexpr (uniform)
        {
            static_cast<void> (i);   // the settings are read only where they vary
            return (slotMask & slot) != 0;
        }
        else
        {
            const ChainSettings& p = settings[i];
            const std::int32_t on = slot == wahSlot ? p.wahOn : slot == distortionSlot ? p.distOn
                                  : slot == ampSlot ? p.ampOn : p.delOn;
            return p.mastOn != 0 && on != 0;
        }
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline bool CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::pairedWithAmp (int i) const noexcept
    {
        if constexpr (uniform)
        {
            static_cast<void> (i);   // asked only where the switches vary
            return (slotMask & (distortionSlot | ampSlot)) == (distortionSlot | ampSlot);
        }
        else
        {
            return runs (distortionSlot, i) && runs (ampSlot, i);
        }
    }

    // In a uniform piece, a stage has stepped once for every sample before
    // sample i, which tells the slot of its newest history.
    template <bool uniform, unsigned slotMask, bool oversampled>
    inline double CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::stepSection (CachedBiquad& section,
                                                                                           double x, int i) noexcept
    {
        if constexpr (uniform)
            return section.template stepInRun<oversampled> (x, i & 1);
        else
            return section.template stepInRun<oversampled> (x);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::filterAmpLine (CachedBiquad& section,
                                                                                           int i) noexcept
    {
        double& v = ampLine[static_cast<std::size_t> (i)];
        v = stepSection (section, v, i);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::wahStage (int i)
    {
        if constexpr (! uniform)
            chain.followWah (settings[i]);

        const float s = samples[i];
        if constexpr (oversampled)
            samples[i] = s + chain.wah.stepPhaseInRun (s);
        else
            samples[i] = s + chain.wah.stepInRun (s);
    }

    // The voicing's clip is never given a NaN here unnoticed: a NaN reaches
    // the output, and the piece then runs again through the slot functions.
    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::distortionStage (int i)
    {
        if constexpr (! uniform)
            chain.followDistortion (settings[i]);

        const float driven = static_cast<float> (chain.distortionFactor * static_cast<double> (samples[i]));
        float emphasised;
        if constexpr (oversampled)
            emphasised = chain.distortion.stepPhaseInRun (driven) + driven;
        else
            emphasised = chain.distortion.stepInRun (driven) + driven;
        if constexpr (oversampled)
            samples[i] = pairedWithAmp (i) ? emphasised : chain.distortionClipper.process (emphasised);
        else
            samples[i] = voicing::softClip (emphasised, voicing::distortionClipThreshold);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::driveStage (int i)
    {
        if constexpr (! uniform)
        {
            chain.followDrive (settings[i]);
            chain.followLowShelf (settings[i]);
        }

        const float driven = static_cast<float> (chain.driveFactor * static_cast<double> (samples[i]));
        float clipped;
        if constexpr (oversampled)
            clipped = pairedWithAmp (i) ? chain.clipperPair.process (samples[i], chain.driveFactor)
                                        : chain.ampClipper.process (driven);
        else
            clipped = voicing::softClip (driven, voicing::ampClipThreshold);
        ampLine[static_cast<std::size_t> (i)] = stepSection (chain.lowShelf, static_cast<double> (clipped), i);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::midStage (int i)
    {
        if constexpr (! uniform)
            chain.followMidPeak (settings[i]);
        filterAmpLine (chain.midPeak, i);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::highStage (int i)
    {
        if constexpr (! uniform)
            chain.followHighShelf (settings[i]);
        filterAmpLine (chain.highShelf, i);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::cabinetInputStage (int i)
    {
        if constexpr (! uniform)
        {
            if (! chain.cabinetDesigned)
                chain.designCabinet();
        }
        filterAmpLine (chain.cabHighPass, i);
    }

    // The section's output is a float value; the make-up gain multiplies it in double.
    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::cabinetOutputStage (int i)
    {
        const double y = stepSection (chain.cabLowPass2, ampLine[static_cast<std::size_t> (i)], i);
        samples[i] = static_cast<float> (chain.cabinetMakeUpGain * y);
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::delayStage (int i)
    {
        const ChainSettings& p = settings[i];
        if constexpr (! uniform)
            chain.followDelayTime (p);

        const int position = delayWriteIndex;
        float& stored = delayBuffer[position];
        const float d = stored;
        const float sample = samples[i];
        const double amount = uniform ? delayAmount : static_cast<double> (p.delAm);
        const float echo = static_cast<float> ((static_cast<double> (d) + static_cast<double> (sample)) * amount);

        // In a uniform piece the delay steps once per sample, in order.
        const int entry = uniform ? i : overwrites++;
        overwrittenPositions[entry] = position;
        overwrittenValues[entry] = d;

        stored = echo;
        if constexpr (! uniform)
            sawNaN |= std::isnan (echo);
        samples[i] = sample + d;

        const int next = position + 1;
        delayWriteIndex = next > chain.delayWrapAfter ? 0 : next;
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    inline void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::outputStage (int i)
    {
        if constexpr (! uniform)
            chain.followOutputLevel (settings[i]);

        const float out = chain.outputFactor * samples[i];
        if constexpr (! uniform)
            sawNaN |= std::isnan (out);
        samples[i] = out;
    }

    template <bool uniform, unsigned slotMask, bool oversampled>
    void CachedEffectChain::Pipeline<uniform, slotMask, oversampled>::finish()
    {
        chain.state.delayWriteIndex = delayWriteIndex;
        chain.overwrites = overwrites;
        chain.sawNaN = sawNaN;

        if constexpr (uniform)
        {
            // Every sample stepped every stage of the slots that are on.
            if ((slotMask & delaySlot) != 0)
                chain.overwrites = n;
            chain.sawNaN |= anyNaN (samples, n);
        }

        for (auto* b : { &chain.lowShelf, &chain.midPeak, &chain.highShelf, &chain.cabHighPass, &chain.cabPeak,
                         &chain.cabLowPass1, &chain.cabLowPass2 })
        {
            if constexpr (uniform)
                b->endRun ((slotMask & ampSlot) != 0 ? n : 0);
            else
                b->endRun();
        }
        if constexpr (oversampled)
        {
            chain.wah.endPhaseRun();
            chain.distortion.endPhaseRun();
        }
        else
        {
            chain.wah.endRun();
            chain.distortion.endRun();
        }
    }

    //==============================================================================
    template <bool oversampled>
    void CachedEffectChain::runUniformPipeline (unsigned slotMask, float* samples, const ChainSettings* settings, int n)
    {
        switch (slotMask)
        {
            case 0:  Pipeline<true, 0, oversampled> (*this, samples, settings, n).run(); break;
            case 1:  Pipeline<true, 1, oversampled> (*this, samples, settings, n).run(); break;
            case 2:  Pipeline<true, 2, oversampled> (*this, samples, settings, n).run(); break;
            case 3:  Pipeline<true, 3, oversampled> (*this, samples, settings, n).run(); break;
            case 4:  Pipeline<true, 4, oversampled> (*this, samples, settings, n).run(); break;
            case 5:  Pipeline<true, 5, oversampled> (*this, samples, settings, n).run(); break;
            case 6:  Pipeline<true, 6, oversampled> (*this, samples, settings, n).run(); break;
            case 7:  Pipeline<true, 7, oversampled> (*this, samples, settings, n).run(); break;
            case 8:  Pipeline<true, 8, oversampled> (*this, samples, settings, n).run(); break;
            case 9:  Pipeline<true, 9, oversampled> (*this, samples, settings, n).run(); break;
            case 10: Pipeline<true, 10, oversampled> (*this, samples, settings, n).run(); break;
            case 11: Pipeline<true, 11, oversampled> (*this, samples, settings, n).run(); break;
            case 12: Pipeline<true, 12, oversampled> (*this, samples, settings, n).run(); break;
            case 13: Pipeline<true, 13, oversampled> (*this, samples, settings, n).run(); break;
            case 14: Pipeline<true, 14, oversampled> (*this, samples, settings, n).run(); break;
            default: Pipeline<true, 15, oversampled> (*this, samples, settings, n).run(); break;
        }
    }

    void CachedEffectChain::runPipeline (bool uniform, float* samples, const ChainSettings* settings, int n)
    {
        if (! uniform)
        {
            if (oversampled)
                Pipeline<false, 0, true> (*this, samples, settings, n).run();
            else
                Pipeline<false, 0, false> (*this, samples, settings, n).run();
        }
        else if (settings->mastOn != 0)
        {
            const ChainSettings& p = *settings;
            const unsigned slotMask = (p.wahOn != 0 ? wahSlot : 0u) | (p.distOn != 0 ? distortionSlot : 0u)
                                    | (p.ampOn != 0 ? ampSlot : 0u) | (p.delOn != 0 ? delaySlot : 0u);
            designFor (p);
            if (oversampled)
                runUniformPipeline<true> (slotMask, samples, settings, n);
            else
                runUniformPipeline<false> (slotMask, samples, settings, n);
        }
        // else: the master switch is off for the whole piece, which stays as it is.
    }
}
