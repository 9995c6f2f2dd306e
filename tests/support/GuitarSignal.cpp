/*
 * Fills a buffer with synthetic plucked notes, leaving the ring-out part at zero.
 */
#include "GuitarSignal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace testsupport
{
    std::vector<float> pluckedNotes (double sampleRate, double playedSeconds, double ringSeconds)
    {
        const auto played = static_cast<std::size_t> (sampleRate * playedSeconds);
        std::vector<float> signal (played + static_cast<std::size_t> (sampleRate * ringSeconds), 0.0f);
        const double notes[] { 82.4, 110.0, 146.8, 196.0, 246.9, 329.6, 220.0, 164.8 };

        for (std::size_t n = 0; n < played; ++n)
        {
            const double t = static_cast<double> (n) / sampleRate;
            // Each note lasts 0.25 s, and the eight notes repeat. At 48 kHz, sample 30000 is t =
            // 0.625 s, which gives note 2 (146.8 Hz) with since = 0.125 s.
            const auto note = static_cast<std::size_t> (t / 0.25);
            const double since = t - 0.25 * static_cast<double> (note);
            const double f0 = notes[note % std::size (notes)];
            double sample = 0.0;

            // Harmonics stop below 5 kHz: for 82.4 Hz, k runs to 60 (4944 Hz). The phase offset k
            // keeps the harmonics from all starting at zero.
            for (int k = 1; k * f0 < 5000.0; ++k)
                sample += std::sin (6.283185307179586 * k * f0 * since + k) / k;

            // The level decays by e^-6 per second, and the min() gives a linear attack that
            // reaches full level after 0.5 ms.
            signal[n] = static_cast<float> (sample * 0.15 * std::exp (-since * 6.0) * std::min (1.0, since * 2000.0));
        }

        return signal;
    }
}
