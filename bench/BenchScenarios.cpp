/*
 * Holds the benchmark scenario table, an index-to-atomic setter for the parameter block, switch
 * setting for both the block and the engine, a bouncing sweep and a fixed noise signal. Callers
 * take scenarios in table order, turn on a scenario's slots with applySwitches, then call
 * ParameterMotion once per sample. Its position and direction persist between calls, so step and
 * sendMidi share one sweep and each call moves it one MIDI step. The noise signal is built once
 * and shared by every benchmark.
 */
#include "BenchScenarios.h"

#include <random>

using velthorn::engine::AudioMidiHandler;

namespace velthorn::bench
{
    const std::vector<Scenario>& scenarios()
    {
        // Rows are key, title, the wah, distortion, amp and delay switches, then motion. Keys form
        // benchmark names that the summary rebuilds by hand, so a changed key must change there
        // too.
        static const std::vector<Scenario> table {
            { "wah", "wah slot alone", true, false, false, false, Motion::none },
            { "distortion", "distortion slot alone", false, true, false, false, Motion::none },
            { "amp", "amp + cabinet alone (the default chain)", false, false, true, false, Motion::none },
            { "delay", "delay slot alone", false, false, false, true, Motion::none },
            { "all", "all four slots, static parameters", true, true, true, true, Motion::none },
            { "all_midi_sweep", "all four slots, wahFreq + ampDrv MIDI sweep every sample", true, true, true, true, Motion::midiSweep },
            { "all_every_knob", "all four slots, every knob moving every sample", true, true, true, true, Motion::everyKnob },
        };
        return table;
    }

    void ParameterBlock::setParameter (int index, float value) noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        // The switches take the value truncated toward zero, so 0.9 turns a slot off and only 1.0
        // or more turns it on.
        const auto on = static_cast<int32_t> (value);

        switch (index)
        {
            case 0:  delTme.store (value, relaxed); break;
            case 1:  delAm.store (value, relaxed); break;
            case 2:  delOn.store (on, relaxed); break;
            case 3:  wahFreq.store (value, relaxed); break;
            case 4:  wahRes.store (value, relaxed); break;
            case 5:  wahGain.store (value, relaxed); break;
            case 6:  wahOn.store (on, relaxed); break;
            case 7:  distGain.store (value, relaxed); break;
            case 8:  distFreq.store (value, relaxed); break;
            case 9:  distOn.store (on, relaxed); break;
            case 10: ampDrv.store (value, relaxed); break;
            case 11: ampLo.store (value, relaxed); break;
            case 12: ampMid.store (value, relaxed); break;
            case 13: ampHi.store (value, relaxed); break;
            case 14: ampOn.store (on, relaxed); break;
            case 15: mast.store (value, relaxed); break;
            // Index 16 and anything outside 0 to 17 fall through to default and change nothing.
            case 17: mastOn.store (on, relaxed); break;
            default: break;
        }
    }

    namespace
    {
        // A template, so one switch sequence serves both the engine and the parameter block.
        // Indices 6, 9, 14 and 2 are the wah, distortion, amp and delay switches in setParameter's
        // table. Master (17) is always forced on.
        template <typename Parameters>
        void setSwitches (Parameters& p, const Scenario& s)
        {
            p.setParameter (6, s.wah ? 1.0f : 0.0f);
            p.setParameter (9, s.distortion ? 1.0f : 0.0f);
            p.setParameter (14, s.amp ? 1.0f : 0.0f);
            p.setParameter (2, s.delay ? 1.0f : 0.0f);
            p.setParameter (17, 1.0f);
        }
    }

    void applySwitches (AudioMidiHandler& p, const Scenario& s)
    {
        setSwitches (p, s);
    }

    void applySwitches (ParameterBlock& p, const Scenario& s)
    {
        setSwitches (p, s);
    }

    // All 128 control changes for controllers 9 and 7 on channel 1 are built up front, so sendMidi
    // builds no message per sample.
    ParameterMotion::ParameterMotion (Motion m) : motion (m)
    {
        for (int v = 0; v < 128; ++v)
        {
            wahMessages[v] = juce::MidiMessage::controllerEvent (1, 9, v);
            driveMessages[v] = juce::MidiMessage::controllerEvent (1, 7, v);
        }
    }

    // Triangle sweep between 0 and 127. Direction flips before a step would leave the range: from
    // 127 going up, 128 is out of range, so it turns and returns 126. From the start (0, up) the
    // first value is 1.
    int ParameterMotion::next() noexcept
    {
        if (position + direction < 0 || position + direction > 127)
            direction = -direction;
        position += direction;
        return position;
    }

    void ParameterMotion::step (ParameterBlock& p) noexcept
    {
        // Returns before next(), so with no motion the sweep position never advances.
        if (motion == Motion::none)
            return;

        constexpr auto relaxed = std::memory_order_relaxed;
        const int v = next();
        // The value a control change delivers: v / 127 in double, rounded once.
        const auto value = [] (int k) { return static_cast<float> (static_cast<double> (k) / 127.0); };

        // The two swept controls move in opposite directions: at v = 10, wahFreq gets 10/127 ≈
        // 0.079 and ampDrv gets 117/127 ≈ 0.921.
        p.wahFreq.store (value (v), relaxed);
        p.ampDrv.store (value (127 - v), relaxed);

        if (motion == Motion::everyKnob)
        {
            // Nine more knobs take the same value as wahFreq, which makes eleven moving with
            // ampDrv. delTme is not among them.
            for (auto* knob : { &p.wahRes, &p.wahGain, &p.distGain, &p.distFreq, &p.ampLo, &p.ampMid, &p.ampHi,
                                &p.delAm, &p.mast })
                knob->store (value (v), relaxed);
        }
    }

    // Does not check motion: every call advances the sweep. Indices stay within 0 to 127 because
    // next() keeps the position there.
    void ParameterMotion::sendMidi (AudioMidiHandler& engine)
    {
        const int v = next();
        engine.handleMidi (wahMessages[v]);
        engine.handleMidi (driveMessages[127 - v]);
    }

    const std::vector<float>& noiseSignal()
    {
        // Built once on first use. The fixed seed 7 gives every run and every benchmark the same
        // samples: sampleRate (48000) values, uniform in ±0.3.
        static const std::vector<float> signal = []
        {
            std::mt19937 rng (7);
            std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
            std::vector<float> s (static_cast<size_t> (sampleRate));
            for (auto& x : s)
                x = noise (rng);
            return s;
        }();
        return signal;
    }
}
