// How much the clips fold back below 20 kHz at each oversampling factor: a
// steady sine through the engine, and the loudest line of the output that is
// not a harmonic of it. The whole table is printed.

#include "AudioMidiHandler.h"
#include "SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using velthorn::engine::AudioMidiHandler;

namespace
{
    // Each combination of rate, tone, setting and factor is rendered once. That makes 2 × 3 × 3 ×
    // 4 = 72 renders, each of six seconds plus 65536 samples.
    constexpr double rates[] { 44100.0, 48000.0 };
    constexpr double tones[] { 1000.0, 3500.0, 8000.0 };
    constexpr int factors[] { 1, 2, 4, 8 };

    // A guitar's DI at a healthy level: -6 dBFS.
    constexpr double level = 0.5;

    // A named way to set up the engine before it is prepared. apply takes captureless lambdas,
    // which convert to the plain function pointer.
    struct Setting
    {
        const char* name;
        void (*apply) (AudioMidiHandler&);
    };

    const Setting settings[] {
        { "distortion at full gain, amp off",
          [] (AudioMidiHandler& e)
          {
              e.setParameter (9, 1.0f);    // distOn
              e.setParameter (7, 1.0f);    // distGain: +80 dB
              e.setParameter (14, 0.0f);   // ampOn
          } },
        { "amp drive at full",
          [] (AudioMidiHandler& e)
          {
              e.setParameter (10, 1.0f);   // ampDrv: +40 dB
          } },
        { "every slot on",
          [] (AudioMidiHandler& e)
          {
              // Sets the parameters at indices 2, 6, 9 and 14 to 1.0. All others keep the values
              // of the freshly constructed engine.
              for (int index : { 2, 6, 9, 14 })
                  e.setParameter (index, 1.0f);
          } },
    };

    // The sine fades in over 10 ms, and the analysis waits six seconds, by
    // which time the half-second echoes of its start are more than 70 dB down.
    std::vector<float> render (double rate, double tone, const Setting& setting, int factor)
    {
        AudioMidiHandler engine;
        // The factor and the setting are applied before prepare, so that the prepared engine
        // already runs with them.
        engine.setOversampling (factor);
        setting.apply (engine);
        engine.prepare (rate, 256);

        // At 48 kHz this gives 6 × 48000 + 65536 = 353536 samples.
        const int length = static_cast<int> (6.0 * rate) + 65536;
        std::vector<float> signal (static_cast<size_t> (length));
        for (int n = 0; n < length; ++n)
        {
            // fade rises linearly to 1 over the first 0.01 × rate samples (441 at 44.1 kHz) and
            // then stays at 1. The raised cosine turns it into an envelope from 0 to 1 with zero
            // slope at both ends.
            const double fade = std::min (1.0, n / (0.01 * rate));
            const double envelope = 0.5 - 0.5 * std::cos (3.141592653589793 * fade);
            signal[static_cast<size_t> (n)]
                = static_cast<float> (level * envelope * std::sin (6.283185307179586 * tone * n / rate));
        }

        // Blocks of 256 match the size given to prepare, and the last block takes what remains. At
        // 48 kHz, 353536 samples are exactly 1381 blocks. At 44.1 kHz, 330136 samples leave a last
        // block of 152.
        for (int start = 0; start < length; start += 256)
        {
            const int n = std::min (256, length - start);
            // in and out point into the same buffer, so each block's output overwrites the input
            // it was made from, and signal ends up holding the engine's output.
            const float* in[] { signal.data() + start };
            float* out[] { signal.data() + start };
            engine.process (in, 1, out, 1, n);
        }

        engine.release();
        return signal;
    }

    // Joins the truncated rate and tone, the setting index and the factor with slashes, for
    // example "48000/3500/2/8". Every rate and tone is a whole number, so truncating them keeps
    // the keys distinct.
    std::string key (double rate, double tone, int setting, int factor)
    {
        return std::to_string (static_cast<int> (rate)) + "/" + std::to_string (static_cast<int> (tone)) + "/"
             + std::to_string (setting) + "/" + std::to_string (factor);
    }
}

// The table is filled for every combination before anything is checked, so the printed table is
// complete even when an expectation below fails.
TEST (OversamplingAliasing, FactorEightKeepsEveryFoldedLineOf1kAnd35kHz60dBDown)
{
    std::map<std::string, spectrum::NonHarmonicPartial> table;

    for (const double rate : rates)
        for (const double tone : tones)
            for (int s = 0; s < static_cast<int> (std::size (settings)); ++s)
                for (const int factor : factors)
                    table[key (rate, tone, s, factor)]
                        = spectrum::worstNonHarmonic (render (rate, tone, settings[s], factor), rate, tone);

    std::printf ("\nLoudest partial below 20 kHz that is not a harmonic of the tone, in dB under the strongest partial\n"
                 "(sine at -6 dBFS; in brackets the frequency where it lies, Hz):\n\n");
    std::printf ("| rate  | tone     | setting                          |          1x    |          2x    |          4x    "
                 "|          8x    |\n");
    std::printf ("|-------|----------|----------------------------------|----------------|----------------|----------------"
                 "|----------------|\n");

    for (const double rate : rates)
        for (const double tone : tones)
            for (int s = 0; s < static_cast<int> (std::size (settings)); ++s)
            {
                std::printf ("| %5.0f | %5.0f Hz | %-32s |", rate, tone, settings[s].name);
                for (const int factor : factors)
                {
                    const auto& p = table[key (rate, tone, s, factor)];
                    // Each cell shows the level in dB under the strongest partial, followed in
                    // brackets by that partial's frequency in Hz.
                    std::printf (" %6.1f (%5.0f) |", p.levelDb, p.frequency);
                }
                std::printf ("\n");
            }
    std::printf ("\n");

    // The −60 dB limit at factor 8 is held only for the 1 kHz and 3.5 kHz tones. The 8 kHz rows
    // are printed but not checked against it.
    for (const double rate : rates)
        for (const double tone : { 1000.0, 3500.0 })
            for (int s = 0; s < static_cast<int> (std::size (settings)); ++s)
            {
                const auto& eight = table[key (rate, tone, s, 8)];
                EXPECT_LE (eight.levelDb, -60.0) << rate << " Hz, " << tone << " Hz tone, " << settings[s].name
                                                 << ": a line at " << eight.frequency << " Hz";
            }

    // Where factor 1 folds back audibly, every higher factor does better.
    for (const double rate : rates)
        for (const double tone : tones)
            for (int s = 0; s < static_cast<int> (std::size (settings)); ++s)
            {
                const double single = table[key (rate, tone, s, 1)].levelDb;
                // Cases where factor 1 already stays at or below −60 dB are skipped. For the rest,
                // each higher factor must come out more than 3 dB lower: a factor-1 line at −40 dB
                // requires every other factor to be below −43 dB.
                if (single < -60.0)
                    continue;

                for (const int factor : { 2, 4, 8 })
                    EXPECT_LT (table[key (rate, tone, s, factor)].levelDb, single - 3.0)
                        << rate << " Hz, " << tone << " Hz tone, " << settings[s].name << ", " << factor << "x";
            }
}
