/*
 * Copies the state a piece can change into one Histories value and writes it back. saveHistories
 * runs before the piece and restoreHistories only if the piece met a NaN, so both must walk the
 * same filters in the same order. Each index k names the same filter in both functions.
 * Coefficients and gain caches are not part of the copy, because the keys still describe them.
 */
#include "CachedEffectChain.h"

#include <algorithm>
#include <iterator>

// What CachedEffectChain keeps before a piece so that it can run the piece
// again (see processPiece): every filter's history, the four-pole copies'
// turn, the clips' memories and the delay position. The delay memory itself
// is restored from the elements the piece overwrote.
namespace velthorn::dsp
{
    // Audio thread only.
    CachedEffectChain::Histories CachedEffectChain::saveHistories() const noexcept
    {
        // Value-initialised, so rows for four-pole copies beyond getNumPhases stay zero; restore
        // never reads them.
        Histories h {};
        // This order must match the CachedBiquad list below and both lists in restoreHistories, so
        // that row k of biquads and biquadOutputHistories belongs to one section.
        const BiquadSection* const biquads[] { &state.ampLowShelf, &state.ampPeak, &state.ampHighShelf, &state.cabHighPass,
                                               &state.cabPeak, &state.cabLowPass1, &state.cabLowPass2 };
        for (int k = 0; k < 7; ++k)
        {
            const BiquadSection& b = *biquads[k];
            // Stored as x0, x1, x2, y0, y1, y2; restoreHistories reads them back as v[0] to v[5]
            // in this order.
            const float values[] { b.x0, b.x1, b.x2, b.y0, b.y1, b.y2 };
            std::copy (std::begin (values), std::end (values), h.biquads[k]);
        }

        const CachedBiquad* const sections[] { &lowShelf, &midPeak, &highShelf, &cabHighPass, &cabPeak, &cabLowPass1, &cabLowPass2 };
        for (int k = 0; k < 7; ++k)
        {
            // Taken beside the float outputs because an oversampled section reads its output
            // history in double.
            h.biquadOutputHistories[k][0] = sections[k]->getOutputHistory (1);
            h.biquadOutputHistories[k][1] = sections[k]->getOutputHistory (2);
        }

        const CachedFourPole* const fourPoles[] { &wah, &distortion };
        for (int k = 0; k < 2; ++k)
        {
            // Only the copies in use are saved; getNumPhases is at most maximumPhases, the array's
            // bound.
            for (int p = 0; p < fourPoles[k]->getNumPhases(); ++p)
            {
                const FourPoleFilter& f = fourPoles[k]->getPhaseFilter (p);
                const float values[] { f.y0, f.y1, f.y2, f.y3, f.y4, f.x0, f.x1, f.x2 };
                std::copy (std::begin (values), std::end (values), h.fourPoles[k][p]);
                const double histories[] { f.h1, f.h2, f.h3, f.h4 };
                std::copy (std::begin (histories), std::end (histories), h.fourPoleHistories[k][p]);
            }
            // The copy whose turn comes next, so a re-run resumes the same rotation.
            h.fourPolePhases[k] = fourPoles[k]->getPhase();
        }

        // The clips keep their previous input, so a re-run's first anti-aliased clip needs it
        // back.
        h.clippers[0] = distortionClipper.memory();
        h.clippers[1] = ampClipper.memory();
        h.clipperPair = clipperPair.memory();
        // Only the position is saved; runAgainSampleBySample puts the overwritten delay elements
        // back.
        h.delayWriteIndex = state.delayWriteIndex;
        return h;
    }

    // Histories only: the coefficients stay as last designed, which is what
    // the caches' keys describe. Audio thread only.
    void CachedEffectChain::restoreHistories (const Histories& h) noexcept
    {
        BiquadSection* const biquads[] { &state.ampLowShelf, &state.ampPeak, &state.ampHighShelf, &state.cabHighPass,
                                         &state.cabPeak, &state.cabLowPass1, &state.cabLowPass2 };
        for (int k = 0; k < 7; ++k)
        {
            BiquadSection& b = *biquads[k];
            const float* v = h.biquads[k];
            b.x0 = v[0]; b.x1 = v[1]; b.x2 = v[2];
            b.y0 = v[3]; b.y1 = v[4]; b.y2 = v[5];
        }

        CachedBiquad* const sections[] { &lowShelf, &midPeak, &highShelf, &cabHighPass, &cabPeak, &cabLowPass1, &cabLowPass2 };
        for (int k = 0; k < 7; ++k)
            sections[k]->setOutputHistory (h.biquadOutputHistories[k][0], h.biquadOutputHistories[k][1]);

        CachedFourPole* const fourPoles[] { &wah, &distortion };
        for (int k = 0; k < 2; ++k)
        {
            for (int p = 0; p < fourPoles[k]->getNumPhases(); ++p)
            {
                FourPoleFilter& f = fourPoles[k]->getPhaseFilter (p);
                const float* v = h.fourPoles[k][p];
                f.y0 = v[0]; f.y1 = v[1]; f.y2 = v[2]; f.y3 = v[3]; f.y4 = v[4];
                f.x0 = v[5]; f.x1 = v[6]; f.x2 = v[7];
                const double* w = h.fourPoleHistories[k][p];
                f.h1 = w[0]; f.h2 = w[1]; f.h3 = w[2]; f.h4 = w[3];
            }
            // Restoring the turn keeps the copies rotating in the order the piece first saw.
            fourPoles[k]->setPhase (h.fourPolePhases[k]);
        }

        distortionClipper.restore (h.clippers[0]);
        ampClipper.restore (h.clippers[1]);
        clipperPair.restore (h.clipperPair);
        state.delayWriteIndex = h.delayWriteIndex;
    }
}
