// Program Change: every control switches to a preset of the list the engine
// was given, at the event's own sample, and nothing else changes (the delay's
// echoes carry on). Bank Select (CC 32, or CC 0 when asked) picks a block of
// 128. Without a list, or at a number with no preset, nothing happens.

#include "EngineHarness.h"
#include "SwitchRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using velthorn::engine::AudioMidiHandler;
using velthorn::engine::SwitchRamp;

namespace
{
    namespace table = velthorn::controls;
    using Values = AudioMidiHandler::ProgramValues;

    std::size_t at (const char* id)
    {
        return static_cast<std::size_t> (table::positionOfId (id));
    }

    Values defaults()
    {
        Values values {};
        for (std::size_t i = 0; i < table::numControls; ++i)
            values[i] = table::table[i].defaultValue;
        return values;
    }

    Values with (std::initializer_list<std::pair<const char*, float>> changes)
    {
        auto values = defaults();
        for (const auto& [id, value] : changes)
            values[at (id)] = value;
        return values;
    }

    // Two sounds far apart, both with the delay on.
    const Values presetA = with ({ { "ampDrv", 0.3f }, { "mast", 0.55f }, { "delOn", 1.0f }, { "delTme", 0.01f } });
    const Values presetB = with ({ { "distOn", 1.0f }, { "ampDrv", 0.8f }, { "mast", 0.5f }, { "delOn", 1.0f },
                                   { "delTme", 0.02f }, { "ampHi", 0.8f } });

    void setAll (AudioMidiHandler& engine, const Values& values)
    {
        for (std::size_t i = 0; i < table::numControls; ++i)
            engine.setParameter (table::table[i].engineIndex, values[i]);
    }

    Values controlsOf (const AudioMidiHandler& engine)
    {
        Values values {};
        for (std::size_t i = 0; i < table::numControls; ++i)
            values[i] = engine.controlValue (i);
        return values;
    }

    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    // Whether a and b hold the same bits but for the samples a switch at
    // `switchAt` smooths (see SwitchRamp), where the output leaves the new
    // sound's plain output on purpose.
    bool bitIdenticalButForTheSwitch (const std::vector<float>& a, const std::vector<float>& b, int switchAt, double rate)
    {
        const auto from = std::min (a.size(), static_cast<std::size_t> (switchAt + SwitchRamp::samplesSmoothed (rate)));
        const auto before = static_cast<std::size_t> (switchAt);

        return a.size() == b.size() && before < from
               && std::memcmp (a.data(), b.data(), before * sizeof (float)) == 0
               && std::memcmp (a.data() + from, b.data() + from, (a.size() - from) * sizeof (float)) == 0;
    }

    // The engine over `input` in one block with `midi`, mono out.
    std::vector<float> runBlock (AudioMidiHandler& engine, const std::vector<float>& input, const juce::MidiBuffer& midi)
    {
        std::vector<float> output (input.size(), -123.0f);
        const float* in[] { input.data() };
        float* out[] { output.data() };
        engine.process (in, 1, out, 1, static_cast<int> (input.size()), midi);
        return output;
    }

    juce::MidiBuffer programChangeAt (int sample, int program, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (channel, program), sample);
        return midi;
    }
}

TEST (ProgramChange, SwitchesEveryControlAtItsExactSample)
{
    const auto input = noise (3000, 7);
    constexpr int switchAt = 1234;

    // The switch, in one block of 3000 (longer than prepared: cut in chunks).
    EngineHarness switched (48000.0, 256);
    setAll (switched.engine, presetA);
    switched.engine.setPrograms ({ presetA, presetB });
    const auto output = runBlock (switched.engine, input, programChangeAt (switchAt, 1));
    EXPECT_EQ (controlsOf (switched.engine), presetB);

    // The reference: A up to the sample, then B's values set directly.
    EngineHarness reference (48000.0, 256);
    setAll (reference.engine, presetA);
    const std::vector<float> first (input.begin(), input.begin() + switchAt), second (input.begin() + switchAt, input.end());
    auto expected = runBlock (reference.engine, first, {});
    setAll (reference.engine, presetB);
    const auto rest = runBlock (reference.engine, second, {});
    expected.insert (expected.end(), rest.begin(), rest.end());

    ASSERT_TRUE (bitIdenticalButForTheSwitch (output, expected, switchAt, 48000.0));

    // And it did change the sound there: A alone goes on differently.
    EngineHarness aAlone (48000.0, 256);
    setAll (aAlone.engine, presetA);
    const auto onlyA = runBlock (aAlone.engine, input, {});
    EXPECT_TRUE (std::equal (onlyA.begin(), onlyA.begin() + switchAt, output.begin()));
    EXPECT_NE (onlyA[switchAt], output[switchAt]);
    EXPECT_NE (onlyA.back(), output.back());
}

// The step a switch leaves in the output is smoothed: a loud sound switched
// to a quiet one mid-waveform jumps no further than the loud sound itself
// does from one sample to the next, where unsmoothed it jumps to the quiet
// one's level at once. Selecting the sound already playing changes nothing.
TEST (ProgramChange, TheStepIntoTheNewSoundIsSmoothedAndTheSameSoundAgainChangesNothing)
{
    // A low tone, whose samples move little from one to the next.
    std::vector<float> input (4800);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = 0.25f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 110.0 * static_cast<double> (n) / 48000.0));

    auto loud = presetA;
    auto quiet = presetA;
    quiet[at ("mast")] = 0.2f;   // -40 dB

    const auto largestJump = [] (const std::vector<float>& samples, std::size_t from, std::size_t to)
    {
        float largest = 0.0f;
        for (auto n = std::max<std::size_t> (from, 1); n < to; ++n)
            largest = std::max (largest, std::abs (samples[n] - samples[n - 1]));
        return largest;
    };

    EngineHarness loudAlone (48000.0, 512);
    setAll (loudAlone.engine, loud);
    const auto onlyLoud = runBlock (loudAlone.engine, input, {});
    const auto ownJump = largestJump (onlyLoud, 0, onlyLoud.size());
    ASSERT_GT (ownJump, 0.0f);

    // At a crest of the loud sound, where its output moves least and the
    // unsmoothed step is the whole of its level.
    int switchAt = 1000;
    for (int n = 1000; n < 1500; ++n)
        if (std::abs (onlyLoud[static_cast<std::size_t> (n)]) > std::abs (onlyLoud[static_cast<std::size_t> (switchAt)]))
            switchAt = n;

    EngineHarness switched (48000.0, 512);
    setAll (switched.engine, loud);
    switched.engine.setPrograms ({ loud, quiet });
    const auto output = runBlock (switched.engine, input, programChangeAt (switchAt, 1));

    EngineHarness unsmoothed (48000.0, 512);
    setAll (unsmoothed.engine, loud);
    const std::vector<float> first (input.begin(), input.begin() + switchAt), second (input.begin() + switchAt, input.end());
    auto plain = runBlock (unsmoothed.engine, first, {});
    setAll (unsmoothed.engine, quiet);
    const auto rest = runBlock (unsmoothed.engine, second, {});
    plain.insert (plain.end(), rest.begin(), rest.end());

    const auto end = static_cast<std::size_t> (switchAt + SwitchRamp::samplesSmoothed (48000.0));
    EXPECT_GT (std::abs (plain[switchAt] - plain[switchAt - 1]), 5.0f * ownJump) << "the case shows no step to smooth";
    EXPECT_LE (largestJump (output, switchAt, end + 1), ownJump);
    EXPECT_TRUE (bitIdenticalButForTheSwitch (output, plain, switchAt, 48000.0));

    // The same sound again: no step, so nothing is smoothed.
    EngineHarness again (48000.0, 512);
    setAll (again.engine, loud);
    again.engine.setPrograms ({ loud, quiet });
    EXPECT_TRUE (bitIdentical (runBlock (again.engine, input, programChangeAt (switchAt, 0)), onlyLoud));
}

TEST (ProgramChange, TheDelaysEchoesCarryOnIntoTheNewSound)
{
    // One click, then silence: what follows the switch is the echo of the
    // click played before it, which a fresh start of B would not have.
    std::vector<float> input (4000, 0.0f);
    input[10] = 0.5f;
    constexpr int switchAt = 200;   // before the first echo (delTme 0.01 is about 480 samples at 48 kHz)

    EngineHarness h (48000.0, 512);
    setAll (h.engine, presetA);
    h.engine.setPrograms ({ presetA, presetB });
    const auto output = runBlock (h.engine, input, programChangeAt (switchAt, 1));

    double echoAfterSwitch = 0.0;
    for (std::size_t i = switchAt + 100; i < output.size(); ++i)
        echoAfterSwitch += std::abs (output[i]);

    EngineHarness fresh (48000.0, 512);
    setAll (fresh.engine, presetB);
    const std::vector<float> silence (input.size() - switchAt, 0.0f);
    const auto freshB = runBlock (fresh.engine, silence, {});
    double freshEnergy = 0.0;
    for (const auto x : freshB)
        freshEnergy += std::abs (x);

    EXPECT_GT (echoAfterSwitch, 1.0e-3);
    EXPECT_EQ (freshEnergy, 0.0);
}

TEST (ProgramChange, WithoutAListNothingChanges)
{
    EngineHarness h;
    setAll (h.engine, presetA);
    const auto input = noise (512, 3);
    runBlock (h.engine, input, programChangeAt (10, 0));
    EXPECT_EQ (controlsOf (h.engine), presetA);

    h.engine.handleMidi (juce::MidiMessage::programChange (1, 0));
    runBlock (h.engine, input, {});
    EXPECT_EQ (controlsOf (h.engine), presetA);
}

TEST (ProgramChange, ANumberWithNoPresetChangesNothing)
{
    const auto input = noise (2048, 5);

    EngineHarness h (48000.0, 256);
    setAll (h.engine, presetA);
    h.engine.setPrograms ({ presetB });
    const auto output = runBlock (h.engine, input, programChangeAt (700, 1));

    EngineHarness reference (48000.0, 256);
    setAll (reference.engine, presetA);
    EXPECT_TRUE (bitIdentical (output, runBlock (reference.engine, input, {})));
    EXPECT_EQ (controlsOf (h.engine), presetA);

    // An empty list too.
    h.engine.setPrograms ({});
    runBlock (h.engine, input, programChangeAt (0, 0));
    EXPECT_EQ (controlsOf (h.engine), presetA);
}

TEST (ProgramChange, OnAnyChannel)
{
    for (int channel : { 1, 7, 16 })
    {
        EngineHarness h;
        h.engine.setPrograms ({ presetA, presetB });
        runBlock (h.engine, noise (64, 1), programChangeAt (5, 1, channel));
        EXPECT_EQ (controlsOf (h.engine), presetB) << "channel " << channel;
    }
}

TEST (ProgramChange, BankSelectLsbPicksABlockOf128)
{
    std::vector<Values> list (130, presetA);
    list[128] = presetB;
    list[129] = with ({ { "wahOn", 1.0f } });

    EngineHarness h;
    h.engine.setPrograms (list);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, 1), 3);
    midi.addEvent (juce::MidiMessage::programChange (1, 1), 4);
    runBlock (h.engine, noise (64, 1), midi);
    EXPECT_EQ (h.engine.getBank(), 1);
    EXPECT_EQ (controlsOf (h.engine), list[129]);

    // The bank stays until changed; bank 2 has nothing.
    runBlock (h.engine, noise (64, 1), programChangeAt (0, 0));
    EXPECT_EQ (controlsOf (h.engine), presetB);

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, 2), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 0), 1);
    runBlock (h.engine, noise (64, 1), midi);
    EXPECT_EQ (h.engine.getBank(), 2);
    EXPECT_EQ (controlsOf (h.engine), presetB);
}

TEST (ProgramChange, ControlChangeZeroStaysTheDistortionSwitchUnlessAskedToSelectBanks)
{
    std::vector<Values> list (129, presetA);
    list[128] = presetB;

    EngineHarness h;
    h.engine.setPrograms (list);
    EXPECT_FALSE (h.engine.getBankSelectOnCc0());

    h.engine.handleMidi (juce::MidiMessage::controllerEvent (1, 0, 127));
    EXPECT_EQ (h.engine.controlValue (at ("distOn")), 1.0f);
    EXPECT_EQ (h.engine.getBank(), 0);
    h.engine.handleMidi (juce::MidiMessage::controllerEvent (1, 0, 1));
    EXPECT_EQ (h.engine.controlValue (at ("distOn")), 0.0f);
    EXPECT_EQ (h.engine.getBank(), 0);

    h.engine.setBankSelectOnCc0 (true);
    h.engine.handleMidi (juce::MidiMessage::controllerEvent (1, 0, 127));
    EXPECT_EQ (h.engine.controlValue (at ("distOn")), 0.0f);
    EXPECT_EQ (h.engine.getBank(), 127);
    h.engine.handleMidi (juce::MidiMessage::controllerEvent (1, 0, 1));
    EXPECT_EQ (h.engine.getBank(), 1);

    runBlock (h.engine, noise (64, 1), programChangeAt (0, 0));
    EXPECT_EQ (controlsOf (h.engine), presetB);
}

TEST (ProgramChange, OneFromOutsideABlockActsFromTheNextBlocksStart)
{
    const auto input = noise (512, 9);

    EngineHarness h (48000.0, 512);
    setAll (h.engine, presetA);
    h.engine.setPrograms ({ presetA, presetB });
    h.engine.handleMidi (juce::MidiMessage::programChange (3, 1));
    EXPECT_EQ (controlsOf (h.engine), presetA);   // not yet: only the audio thread switches
    const auto output = runBlock (h.engine, input, {});
    EXPECT_EQ (controlsOf (h.engine), presetB);

    EngineHarness reference (48000.0, 512);
    setAll (reference.engine, presetB);
    EXPECT_TRUE (bitIdenticalButForTheSwitch (output, runBlock (reference.engine, input, {}), 0, 48000.0));
}

TEST (ProgramChange, NonFiniteAndOutOfRangeValuesInAListAreStoredAsSetParameterWould)
{
    auto odd = defaults();
    odd[at ("ampDrv")] = std::numeric_limits<float>::quiet_NaN();
    odd[at ("mast")] = 4.0f;
    odd[at ("delAm")] = -std::numeric_limits<float>::infinity();
    odd[at ("delOn")] = 0.99f;
    odd[at ("wahOn")] = 7.0f;

    EngineHarness h;
    h.engine.setPrograms ({ odd });
    runBlock (h.engine, noise (16, 1), programChangeAt (0, 0));
    EXPECT_EQ (h.engine.controlValue (at ("ampDrv")), table::table[at ("ampDrv")].defaultValue);
    EXPECT_EQ (h.engine.controlValue (at ("mast")), 1.0f);
    EXPECT_EQ (h.engine.controlValue (at ("delAm")), 0.0f);
    EXPECT_EQ (h.engine.controlValue (at ("delOn")), 0.0f);
    EXPECT_EQ (h.engine.controlValue (at ("wahOn")), 1.0f);
}

// A new list handed over while blocks run on another thread: every switch
// lands on a preset of one of the lists (never a mixture or freed memory),
// and the run goes on.
TEST (ProgramChange, ANewListWhileBlocksRun)
{
    EngineHarness h (48000.0, 64);
    const std::vector<Values> first { presetA, presetB }, second { presetB, presetA };
    h.engine.setPrograms (first);

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        const auto input = noise (64, 2);
        int program = 0;

        while (! done.load())
        {
            runBlock (h.engine, input, programChangeAt (program * 13, program));
            const auto now = controlsOf (h.engine);
            EXPECT_TRUE (now == presetA || now == presetB);
            program = 1 - program;
        }
    });

    for (int i = 0; i < 500; ++i)
        h.engine.setPrograms (i % 2 == 0 ? second : first);

    done.store (true);
    audio.join();
}
