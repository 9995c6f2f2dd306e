// Measures the step a preset switch makes in the output: plucked notes (as
// the factory presets were level-matched on) through the engine on one sound,
// a Program Change at a sample, and the jump between that sample and the one
// before it. A jump no larger than the largest the two sounds make on their
// own is lost in the music; one beyond it is a click.
//
// Every ordered pair of the default sound and the five factory presets, the
// switch at 24 places across the notes (early, late, between them). Printed
// per pair: the largest jump from the switch to the end of its smoothing in
// dBFS, the largest jump of the two sounds on their own, and at how many of
// the 24 places the step was beyond it.
//
// Measured at 48 kHz. With no smoothing, the largest jump of any switch was
// -4.5 dBFS (Ambient Echo to High-Gain Lead; at the switch's own sample
// alone, -8.2 dBFS from Ambient Echo to Clean), 14 dB beyond the sounds' own
// largest, and 22 of the 30 pairs went beyond their own at up to 18 of the
// 24 places. With the smoothing (SwitchRamp): -18.1 dBFS at the most, and
// 4 pairs beyond their own, at one or two places, by 0.7 dB at the most.

#include "AudioMidiHandler.h"
#include "ControlTable.h"
#include "FactoryPresets.h"
#include "GuitarSignal.h"
#include "SwitchRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using velthorn::engine::AudioMidiHandler;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int switchPlaces = 24;
    const auto rampSamples = static_cast<std::size_t> (rate * velthorn::engine::SwitchRamp::rampSeconds);

    struct Sound
    {
        std::string name;
        AudioMidiHandler::ProgramValues controls;
    };

    std::vector<Sound> sounds()
    {
        std::vector<Sound> all { { "default", velthorn::presets::Preset::defaultControls() } };

        for (const auto& preset : velthorn::presets::FactoryPresets::all())
            all.push_back ({ preset.name, preset.controls });

        return all;
    }

    // The output of `first` until `switchAt` (or throughout when negative),
    // then of program `to` of `programs`, up to `length` samples.
    std::vector<float> render (const std::vector<float>& input, const std::vector<Sound>& all, int first, int to,
                               int switchAt, std::size_t length)
    {
        AudioMidiHandler engine;
        std::vector<AudioMidiHandler::ProgramValues> programs;

        for (const auto& sound : all)
            programs.push_back (sound.controls);

        engine.setPrograms (programs);

        for (std::size_t i = 0; i < velthorn::controls::numControls; ++i)
            engine.setParameter (velthorn::controls::table[i].engineIndex, all[static_cast<std::size_t> (first)].controls[i]);

        engine.prepare (rate, blockSize);
        std::vector<float> output (length);

        for (std::size_t start = 0; start < length; start += blockSize)
        {
            const auto size = static_cast<int> (std::min<std::size_t> (blockSize, length - start));
            juce::MidiBuffer midi;
            const auto at = static_cast<std::size_t> (switchAt);

            if (switchAt >= 0 && at >= start && at < start + static_cast<std::size_t> (size))
                midi.addEvent (juce::MidiMessage::programChange (1, to), static_cast<int> (at - start));

            const float* in[] { input.data() + start };
            float* out[] { output.data() + start };
            engine.process (in, 1, out, 1, size, midi);
        }

        engine.release();
        return output;
    }

    double largestJump (const std::vector<float>& samples)
    {
        double largest = 0.0;

        for (std::size_t n = 1; n < samples.size(); ++n)
            largest = std::max (largest, std::abs (static_cast<double> (samples[n]) - samples[n - 1]));

        return largest;
    }

    double decibels (double ratio)
    {
        return 20.0 * std::log10 (std::max (ratio, 1.0e-12));
    }
}

int main()
{
    const auto input = testsupport::pluckedNotes (rate);
    const auto all = sounds();
    const auto count = static_cast<int> (all.size());

    std::vector<double> ownJump;

    for (int s = 0; s < count; ++s)
        ownJump.push_back (largestJump (render (input, all, s, s, -1, input.size())));

    // Across the 4 s of notes, not on a note's start: at 0.3 s and every
    // 0.153 s after, which falls at a different place in each note.
    std::vector<int> places;

    for (int i = 0; i < switchPlaces; ++i)
        places.push_back (static_cast<int> ((0.3 + 0.153 * i) * rate));

    std::printf ("%-16s %-16s %14s %14s %8s\n", "from", "to", "largest step", "own jumps", "beyond");
    double worst = 0.0;

    for (int from = 0; from < count; ++from)
    {
        for (int to = 0; to < count; ++to)
        {
            if (from == to)
                continue;

            const double own = std::max (ownJump[static_cast<std::size_t> (from)], ownJump[static_cast<std::size_t> (to)]);
            double largest = 0.0;
            int beyond = 0;

            for (const int place : places)
            {
                // The jumps from the switch to the end of its smoothing.
                const auto at = static_cast<std::size_t> (place);
                const auto output = render (input, all, from, to, place, at + rampSamples + 1);
                double step = 0.0;

                for (auto n = at; n <= at + rampSamples; ++n)
                    step = std::max (step, std::abs (static_cast<double> (output[n]) - output[n - 1]));

                largest = std::max (largest, step);
                beyond += step > own ? 1 : 0;
            }

            worst = std::max (worst, largest);
            std::printf ("%-16s %-16s %9.1f dBFS %9.1f dBFS %5d/%d\n", all[static_cast<std::size_t> (from)].name.c_str(),
                         all[static_cast<std::size_t> (to)].name.c_str(), decibels (largest), decibels (own), beyond, switchPlaces);
        }
    }

    std::printf ("largest step of any switch: %.1f dBFS\n", decibels (worst));
    return 0;
}
