// The factory presets are level-matched with the default sound: a guitar-like
// signal through the engine comes out within 3 dB (RMS) of the default's, and
// never at or beyond full scale. Each preset is rendered here on its own,
// through a fresh engine, as a user selecting it would hear it.
//
// Measured at 48 kHz over 4 s of plucked notes and 1 s of what rings on
// (RMS relative to the default sound, whose RMS is -9.1 dBFS; the largest
// sample in dBFS), as the test prints them:
//   default          +0.0 dB   peak -2.1 dBFS
//   Clean            -1.5 dB   peak -1.1 dBFS
//   Crunch           -0.5 dB   peak -1.7 dBFS
//   High-Gain Lead   -1.1 dB   peak -1.5 dBFS
//   Wah Funk         -0.6 dB   peak -2.1 dBFS
//   Ambient Echo     -1.9 dB   peak -1.6 dBFS
// The master volume of each was chosen from a sweep (1 dB per 0.01 here)
// for the nearest level whose peak stays a decibel under full scale.

#include "AudioMidiHandler.h"
#include "FactoryPresets.h"
#include "GuitarSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using velthorn::engine::AudioMidiHandler;

namespace
{
    using velthorn::presets::FactoryPresets;
    using velthorn::presets::Preset;

    constexpr double rate = 48000.0;

    struct Level
    {
        double rms = 0.0;
        double peak = 0.0;   // the largest magnitude
    };

    Level render (const Preset::Controls& controls)
    {
        const auto input = testsupport::pluckedNotes (rate);
        std::vector<float> output (input.size());

        AudioMidiHandler engine;

        for (std::size_t i = 0; i < velthorn::controls::numControls; ++i)
            engine.setParameter (velthorn::controls::table[i].engineIndex, controls[i]);

        constexpr int blockSize = 512;
        engine.prepare (rate, blockSize);

        for (std::size_t start = 0; start < input.size(); start += blockSize)
        {
            const auto length = static_cast<int> (std::min<std::size_t> (blockSize, input.size() - start));
            const float* in[] { input.data() + start };
            float* out[] { output.data() + start };
            engine.process (in, 1, out, 1, length);
        }

        engine.release();

        Level level;
        double sum = 0.0;

        for (const auto x : output)
        {
            sum += static_cast<double> (x) * x;
            level.peak = std::max (level.peak, static_cast<double> (std::abs (x)));
        }

        level.rms = std::sqrt (sum / static_cast<double> (output.size()));
        return level;
    }

    double decibels (double ratio)
    {
        return 20.0 * std::log10 (ratio);
    }

    TEST (FactoryPresetLevels, EachIsWithin3dBOfTheDefaultSoundAndNeverClips)
    {
        const auto reference = render (Preset::defaultControls());
        ASSERT_GT (reference.rms, 0.0);
        std::printf ("%-16s RMS %+5.1f dB  peak %5.1f dBFS\n", "default", 0.0, decibels (reference.peak));

        ASSERT_EQ (FactoryPresets::all().size(), 5u);

        for (const auto& preset : FactoryPresets::all())
        {
            const auto level = render (preset.controls);
            const auto relative = decibels (level.rms / reference.rms);
            std::printf ("%-16s RMS %+5.1f dB  peak %5.1f dBFS\n", preset.name.c_str(), relative, decibels (level.peak));

            EXPECT_LE (std::abs (relative), 3.0) << preset.name << " is " << relative << " dB from the default sound";
            EXPECT_LT (level.peak, 1.0) << preset.name << " reaches full scale";
        }
    }
}
