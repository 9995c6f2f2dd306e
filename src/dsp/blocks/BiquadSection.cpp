/*
 * Designs the five cookbook sections and runs them. Each design takes the angle from angleFor and,
 * for gain designs, A from amplitudeFor (and shelf alpha from shelfAlpha). It then forms every
 * coefficient in double from those float-rounded values and rounds it once to float. process
 * divides by a0 on each step and shifts the direct-form-I history, which no design touches.
 */
#include "BiquadSection.h"

#include "DspMaths.h"

#include <cmath>

namespace velthorn::dsp
{
    namespace
    {
        // Everything a design needs from its frequency: w0 (rounded to float) and
        // its cosine and sine, taken with the float overloads.
        struct Angle
        {
            float w0, cs, sn;
        };

        Angle angleFor (float frequency, int sampleRate)
        {
            const float w0 = normalisedAngularFrequency (frequency, sampleRate);
            return { w0, std::cos (w0), std::sin (w0) };
        }

        // Shelf and peak amplitude A = 10 ^ (gainDb / 40), formed in double, rounded once.
        float amplitudeFor (float gainDb)
        {
            // For example, 6 dB gives A ≈ 1.413; the peak then reaches A² ≈ 1.995 at its centre,
            // the full 6 dB.
            return static_cast<float> (std::pow (10.0, static_cast<double> (gainDb) / 40.0));
        }

        // The shelves' alpha = (sn / 2) * sqrt ((A + 1/A) (1/slope - 1) + 2); the
        // square root and alpha are each formed in double and rounded to float.
        float shelfAlpha (float sn, float A, float slope)
        {
            const double a = A;
            // Slope 1 makes the first product zero, so the root is √2 and alpha becomes sn / √2
            // whatever the gain.
            const float root = static_cast<float> (std::sqrt ((a + 1.0 / a) * (1.0 / static_cast<double> (slope) - 1.0) + 2.0));
            return static_cast<float> (static_cast<double> (sn) / 2.0 * static_cast<double> (root));
        }

        float toFloat (double v) { return static_cast<float> (v); }
    }

    BiquadSection::BiquadSection (int rate) : sampleRate (rate) {}

    void BiquadSection::setLowPass (float frequency, float q)
    {
        const Angle angle = angleFor (frequency, sampleRate);
        // Alpha is rounded to float before use, so every coefficient is built from the same float
        // value. For example, q = 0.7071 gives alpha ≈ 0.7071 · sn.
        const float alpha = toFloat (static_cast<double> (angle.sn) / (2.0 * static_cast<double> (q)));
        const double cs = angle.cs, al = alpha;

        // The b sum is 2(1 − cs) and the a sum is 2 − 2cs, so the gain at DC is exactly 1 before
        // rounding.
        b0 = toFloat ((1.0 - cs) / 2.0);
        b1 = toFloat (1.0 - cs);
        b2 = toFloat ((1.0 - cs) / 2.0);
        a0 = toFloat (1.0 + al);
        a1 = toFloat (-2.0 * cs);
        a2 = toFloat (1.0 - al);
    }

    void BiquadSection::setHighPass (float frequency, float q)
    {
        const Angle angle = angleFor (frequency, sampleRate);
        const float alpha = toFloat (static_cast<double> (angle.sn) / (2.0 * static_cast<double> (q)));
        const double cs = angle.cs, al = alpha;

        // The b coefficients alternate to sum to zero, so DC is blocked; b0 − b1 + b2 equals a0 −
        // a1 + a2, so the gain at Nyquist is 1.
        b0 = toFloat ((1.0 + cs) / 2.0);
        b1 = toFloat (-(1.0 + cs));
        b2 = toFloat ((1.0 + cs) / 2.0);
        a0 = toFloat (1.0 + al);
        a1 = toFloat (-2.0 * cs);
        a2 = toFloat (1.0 - al);
    }

    void BiquadSection::setPeak (float frequency, float bandwidth, float gainDb)
    {
        const Angle angle = angleFor (frequency, sampleRate);
        const float A = amplitudeFor (gainDb);
        const double sn = angle.sn;
        // The w0 / sn factor keeps the bandwidth right after the bilinear warping.
        const float alpha = toFloat (sn * std::sinh (static_cast<double> (ln2) / 2.0
                                                     * static_cast<double> (bandwidth)
                                                     * static_cast<double> (angle.w0) / sn));
        const double cs = angle.cs, al = alpha, a = A;

        // b1 equals a1, so at 0 dB (A = 1) numerator and denominator match and the section passes
        // its input unchanged.
        b0 = toFloat (1.0 + al * a);
        b1 = toFloat (-2.0 * cs);
        b2 = toFloat (1.0 - al * a);
        a0 = toFloat (1.0 + al / a);
        a1 = toFloat (-2.0 * cs);
        a2 = toFloat (1.0 - al / a);
    }

    void BiquadSection::setLowShelf (float frequency, float slope, float gainDb)
    {
        const Angle angle = angleFor (frequency, sampleRate);
        const float A = amplitudeFor (gainDb);
        const float alpha = shelfAlpha (angle.sn, A, slope);
        // √A enters only through the 2·√A·alpha term of the four outer coefficients.
        const float r = toFloat (std::sqrt (static_cast<double> (A)));
        const double cs = angle.cs, al = alpha, a = A, rt = r;

        // The b sum works out to 4A²(1 − cs) against an a sum of 4(1 − cs), so the gain at DC is
        // A², the full gainDb.
        b0 = toFloat (a * ((a + 1.0) - (a - 1.0) * cs + 2.0 * rt * al));
        b1 = toFloat (2.0 * a * ((a - 1.0) - (a + 1.0) * cs));
        b2 = toFloat (a * ((a + 1.0) - (a - 1.0) * cs - 2.0 * rt * al));
        a0 = toFloat ((a + 1.0) + (a - 1.0) * cs + 2.0 * rt * al);
        a1 = toFloat (-2.0 * ((a - 1.0) + (a + 1.0) * cs));
        a2 = toFloat ((a + 1.0) + (a - 1.0) * cs - 2.0 * rt * al);
    }

    void BiquadSection::setHighShelf (float frequency, float slope, float gainDb)
    {
        const Angle angle = angleFor (frequency, sampleRate);
        const float A = amplitudeFor (gainDb);
        const float alpha = shelfAlpha (angle.sn, A, slope);
        const float r = toFloat (std::sqrt (static_cast<double> (A)));
        const double cs = angle.cs, al = alpha, a = A, rt = r;

        // These mirror the low shelf with the signs of the cs terms flipped, so the gain A² lands
        // at Nyquist instead of DC.
        b0 = toFloat (a * ((a + 1.0) + (a - 1.0) * cs + 2.0 * rt * al));
        b1 = toFloat (-2.0 * a * ((a - 1.0) + (a + 1.0) * cs));
        b2 = toFloat (a * ((a + 1.0) + (a - 1.0) * cs - 2.0 * rt * al));
        a0 = toFloat ((a + 1.0) - (a - 1.0) * cs + 2.0 * rt * al);
        a1 = toFloat (2.0 * ((a - 1.0) - (a + 1.0) * cs));
        a2 = toFloat ((a + 1.0) - (a - 1.0) * cs - 2.0 * rt * al);
    }

    float BiquadSection::process (float x)
    {
        // x0 is kept as a member so the shift below can move it into x1.
        x0 = x;

        // Normalised by a0 on every step, in double, summed left to right and
        // rounded once.
        const double n = a0;
        const double y = static_cast<double> (b0) / n * static_cast<double> (x0)
                       + static_cast<double> (b1) / n * static_cast<double> (x1)
                       + static_cast<double> (b2) / n * static_cast<double> (x2)
                       - static_cast<double> (a1) / n * static_cast<double> (y1)
                       - static_cast<double> (a2) / n * static_cast<double> (y2);
        y0 = static_cast<float> (y);

        // The older slots are shifted first; assigning x1 before x2 would lose the sample two
        // steps back.
        x2 = x1;
        y2 = y1;
        x1 = x0;
        y1 = y0;
        return y0;
    }
}
