// The smoothing of a preset switch's step, on its own: what it leaves alone
// and what it does across the pieces the engine hands it.

#include "SwitchRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using velthorn::engine::SwitchRamp;

namespace
{
    constexpr double rate = 48000.0;

    // `input` through a prepared ramp in pieces of `piece` samples, with a
    // switch before sample `switchAt` (none when negative).
    std::vector<float> run (std::vector<float> samples, int piece, int switchAt)
    {
        SwitchRamp ramp;
        ramp.prepare (rate);

        for (int start = 0; start < static_cast<int> (samples.size()); start += piece)
        {
            const int length = std::min (piece, static_cast<int> (samples.size()) - start);

            if (switchAt >= start && switchAt < start + length)
            {
                ramp.process (samples.data() + start, switchAt - start);
                ramp.switchBeforeNextSample();
                ramp.process (samples.data() + switchAt, start + length - switchAt);
            }
            else
            {
                ramp.process (samples.data() + start, length);
            }
        }

        return samples;
    }
}

// Whatever the pieces, with no switch every sample passes to the bit; with
// one, the waveform goes on without a step (its first sample on the old
// slope, then the offset fading), and from the end of the ramp on it is the
// input again, to the bit. Cut into pieces of one sample, or with the switch
// at a piece's edge, it is the same.
TEST (SwitchRamp, LeavesTheOutputAloneButForTheStepOfASwitch)
{
    // A slow rise that drops by 0.6 at the switch.
    constexpr int switchAt = 700;
    std::vector<float> input (2000);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = 0.001f * static_cast<float> (n) - (n >= switchAt ? 0.6f : 0.0f);

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> noisy (5000);
    for (auto& x : noisy)
        x = noise (random);

    const auto smoothed = static_cast<std::size_t> (switchAt + SwitchRamp::samplesSmoothed (rate));
    const auto reference = run (input, 2000, switchAt);

    for (const int piece : { 1, 7, 100, 512, 700, 2000 })
    {
        const auto plain = run (noisy, piece, -1);
        EXPECT_EQ (std::memcmp (plain.data(), noisy.data(), noisy.size() * sizeof (float)), 0) << "pieces of " << piece;

        const auto output = run (input, piece, switchAt);
        EXPECT_EQ (std::memcmp (output.data(), reference.data(), output.size() * sizeof (float)), 0) << "pieces of " << piece;
    }

    EXPECT_EQ (std::memcmp (reference.data(), input.data(), switchAt * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (reference.data() + smoothed, input.data() + smoothed, (input.size() - smoothed) * sizeof (float)), 0);
    EXPECT_EQ (SwitchRamp::samplesSmoothed (rate), 481);

    // No step: the largest move from one sample to the next is the rise's
    // own and the fading offset's, far under the drop.
    float largest = 0.0f;
    for (std::size_t n = 1; n < reference.size(); ++n)
        largest = std::max (largest, std::abs (reference[n] - reference[n - 1]));
    EXPECT_LT (largest, 0.001f + 0.6f * 3.1416f / 480.0f + 1.0e-5f);
}
