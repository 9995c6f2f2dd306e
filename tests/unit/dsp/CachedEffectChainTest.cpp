/*
 * Checks that the cached effect chain gives the same output bits, and leaves the same effect
 * state, as the literal slot functions. The parameterised test builds each scenario's settings
 * sample by sample from a seeded script and an optional pin override. It then renders them three
 * ways: through the literal slots, through the cached chain's slot calls, and through the cached
 * chain's processBlock in random-length blocks. Outputs and whole states are compared with the
 * effect_state_bits helpers. The fixed tests check the lazy cabinet design, which state the chain
 * is bound to, NaN collisions for each parameter, and blocks taking turns with single slot calls.
 */
#include "CachedEffectChain.h"
#include "ChainAutomation.h"
#include "EffectStateBits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velthorn::dsp;

using namespace chain_automation;

namespace
{
    // Segment weights are hold 5, every-sample 1 and sweep 2, so 5 in 8 segments are holds. Values
    // come in steps of k/127, and a hold lasts at most 30000 samples.
    constexpr LaneStyle midiKnobs { 5, 1, 2, Values::midi, 30000 };
    // Holds only, since the other weights are 0, each lasting up to 96000 samples, which is two
    // seconds at 48 kHz.
    constexpr LaneStyle restingKnobs { 1, 0, 0, Values::midi, 96000 };
    // With weights 1, 6 and 2, six in nine segments redraw a 0..1 value on every sample, and holds
    // last at most 500 samples.
    constexpr LaneStyle busyKnobs { 1, 6, 2, Values::unit, 500 };
    // Each draw takes one value in four from wildValues(), and the rest are MIDI steps.
    constexpr LaneStyle wildKnobs { 4, 2, 1, Values::wild, 4000 };
    // The sweep weight is 0, so no sweep ever emits a MIDI step, and the lane only holds or
    // redraws 0.0 and -0.0.
    constexpr LaneStyle signedZeros { 3, 2, 0, Values::zeros, 50 };

    // One parameterised case. The seed drives both the automation and the block lengths, and the
    // input script uses seed * 7919.
    struct Scenario
    {
        const char* name;
        unsigned seed;
        int sampleRate;
        int samples;
        ScriptStyle style;
        Input input;
        // Overrides the scripted settings of sample n, for pinned stretches.
        std::function<void (ChainSettings&, int n)> pin;
        // When set, the literal run must see that filter's runaway guard fire at least once, which
        // proves the pinned settings reached the guarded region.
        bool expectWahRunaway, expectDistortionRunaway;
    };

    // Forces every slot and the master switch on, whatever the switch lanes scripted.
    void allOn (ChainSettings& p)
    {
        p.wahOn = p.distOn = p.ampOn = p.delOn = p.mastOn = 1;
    }

    // The table is built once as a function-local static. Each ScriptStyle lists lane styles in
    // the order wah, distortion, amp, delay, output, then the switch flicker weight and the
    // longest switch hold.
    const std::vector<Scenario>& scenarios()
    {
        // A style of { 0, 0, 1, Values::midi, 1 } has only sweep segments, so that lane moves by
        // 1/127 on every sample. Its longest hold of 1 never matters.
        static const std::vector<Scenario> table {
            { "MIDI knobs and switch toggles", 1, 48000, 6 * 48000,
              { midiKnobs, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 1, 20000 }, Input::music, {}, false, false },

            { "every parameter changing on every sample", 2, 48000, 3 * 48000,
              { busyKnobs, busyKnobs, busyKnobs, busyKnobs, busyKnobs, 0, 96000 }, Input::music,
              [] (ChainSettings& p, int) { allOn (p); }, false, false },

            { "long holds with rare jumps, all slots on", 3, 48000, 8 * 48000,
              { restingKnobs, restingKnobs, restingKnobs, restingKnobs, restingKnobs, 0, 96000 }, Input::music,
              [] (ChainSettings& p, int) { allOn (p); }, false, false },

            { "switches flickering on every sample", 4, 44100, 3 * 44100,
              { midiKnobs, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 9, 300 }, Input::music, {}, false, false },

            { "MIDI sweeps of the wah and the drive on every sample", 5, 48000, 4 * 48000,
              { { 0, 0, 1, Values::midi, 1 }, restingKnobs, { 0, 0, 1, Values::midi, 1 }, restingKnobs, restingKnobs, 0, 96000 },
              Input::music, [] (ChainSettings& p, int) { allOn (p); }, false, false },

            { "out-of-range, NaN and infinite filter and level parameters", 6, 48000, 4 * 48000,
              { wildKnobs, wildKnobs, wildKnobs, midiKnobs, wildKnobs, 2, 20000 }, Input::music, {}, false, false },

            { "out-of-range, NaN and infinite delay parameters", 7, 22050, 4 * 22050,
              { midiKnobs, midiKnobs, midiKnobs, wildKnobs, midiKnobs, 2, 20000 }, Input::music,
              [] (ChainSettings& p, int) { p.delOn = p.mastOn = 1; }, false, false },

            { "parameters switching between 0.0 and -0.0", 8, 48000, 2 * 48000,
              { signedZeros, signedZeros, signedZeros, signedZeros, signedZeros, 1, 5000 }, Input::music,
              [] (ChainSettings& p, int) { p.mastOn = 1; }, false, false },

            // Damping 0 at the lowest frequency packs the poles against z = 1:
            // the float design runs away there, so the filter runs the design
            // in double, which stays bounded.
            { "the wah held in its formerly runaway region for four seconds", 9, 48000, 6 * 48000,
              { midiKnobs, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 1, 20000 }, Input::music,
              [] (ChainSettings& p, int n)
              {
                  // The pin covers only the first four seconds (192000 samples). After that the
                  // scripted settings run unchanged.
                  if (n < 4 * 48000)
                  {
                      // The frequency alternates every 24000 samples, half a second at 48 kHz. For
                      // example n = 30000 gives 30000 / 24000 = 1, which is odd, so the value is
                      // -0.2.
                      p.wahFreq = (n / 24000) % 2 == 0 ? 0.0f : -0.2f;
                      p.wahRes = 0.0f;
                      p.wahOn = p.mastOn = 1;
                  }
              },
              false, false },

            // MIDI sweeps of the pedal through the low end with little damping,
            // and the distortion at its lowest frequency: at these rates many
            // of the settings run the design in double, and the sweeps cross
            // between it and the float design on every few samples.
            { "the wah swept with little damping at 96 kHz", 16, 96000, 3 * 96000,
              { { 0, 0, 1, Values::midi, 1 }, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 0, 96000 }, Input::music,
              [] (ChainSettings& p, int n)
              {
                  // Damping alternates between 0 and 0.05 every 48000 samples, half a second at 96
                  // kHz, with the wah gain held at 1.
                  p.wahRes = (n / 48000) % 2 == 0 ? 0.0f : 0.05f;
                  p.wahGain = 1.0f;
                  p.wahOn = p.mastOn = 1;
              },
              false, false },
            { "the wah and the distortion at their low end at 192 kHz", 17, 192000, 2 * 192000,
              { { 0, 0, 1, Values::midi, 1 }, { 0, 0, 1, Values::midi, 1 }, midiKnobs, midiKnobs, midiKnobs, 0, 96000 },
              Input::music,
              [] (ChainSettings& p, int n)
              {
                  // Damping is 0 for one in three 64000-sample stretches. For example n = 200000
                  // gives 3 and damping 0, while n = 130000 gives 2 and damping 0.3. The
                  // distortion frequency is pinned to 0 on even 96000-sample stretches and left to
                  // the script otherwise.
                  p.wahRes = (n / 64000) % 3 == 0 ? 0.0f : 0.3f;
                  if ((n / 96000) % 2 == 0)
                      p.distFreq = 0.0f;
                  p.wahOn = p.distOn = p.mastOn = 1;
              },
              false, false },

            // No knob reaches a negative damping: the prototype itself is
            // unstable there, and only the last-resort guard keeps it finite.
            { "the wah at a negative damping", 18, 48000, 2 * 48000,
              { midiKnobs, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 1, 20000 }, Input::music,
              [] (ChainSettings& p, int)
              {
                  // Held for the whole run, so the wah guard count must rise, as expectWahRunaway
                  // demands.
                  p.wahRes = -0.3f;
                  p.wahOn = p.mastOn = 1;
              },
              true, false },

            { "the distortion overdriven far beyond full scale", 10, 48000, 3 * 48000,
              { midiKnobs, wildKnobs, midiKnobs, midiKnobs, midiKnobs, 1, 20000 }, Input::huge,
              [] (ChainSettings& p, int) { p.distOn = p.mastOn = 1; }, false, true },

            { "non-finite input samples", 11, 48000, 2 * 48000,
              { midiKnobs, midiKnobs, midiKnobs, midiKnobs, midiKnobs, 1, 20000 }, Input::nonFinite, {}, false, false },

            // A NaN sample meeting a NaN parameter: two NaNs of different
            // sign or payload in one operation. Short runs, since a NaN
            // stays in a biquad's history for good.
            { "NaN samples meeting NaN parameters, run 1", 12, 48000, 48000,
              { wildKnobs, wildKnobs, wildKnobs, wildKnobs, wildKnobs, 2, 5000 }, Input::nonFinite, {}, false, false },
            { "NaN samples meeting NaN parameters, run 2", 13, 48000, 48000,
              { wildKnobs, wildKnobs, wildKnobs, wildKnobs, wildKnobs, 2, 5000 }, Input::nonFinite,
              [] (ChainSettings& p, int) { allOn (p); }, false, false },
            { "NaN samples meeting NaN parameters, run 3", 14, 48000, 48000,
              { midiKnobs, midiKnobs, wildKnobs, midiKnobs, wildKnobs, 2, 5000 }, Input::nonFinite,
              [] (ChainSettings& p, int) { p.ampOn = p.mastOn = 1; }, false, false },
            { "NaN samples meeting NaN parameters, run 4", 15, 48000, 48000,
              { midiKnobs, wildKnobs, midiKnobs, wildKnobs, wildKnobs, 2, 5000 }, Input::nonFinite,
              [] (ChainSettings& p, int) { p.distOn = p.delOn = p.mastOn = 1; }, false, false },
        };
        return table;
    }

    // Empty fixture: every case reads its Scenario through GetParam().
    class CachedEffectChainEquivalence : public testing::TestWithParam<Scenario>
    {
    };
}

TEST_P (CachedEffectChainEquivalence, RendersTheSameBitsAndLeavesTheSameStateAsTheLiteralSlots)
{
    const Scenario& scenario = GetParam();

    // Three runs of the same automation: the literal slots, the cached slot
    // functions sample by sample, and the cached chain's pipelined blocks (of
    // random lengths, and in pieces, as its capacity is smaller than some).
    EffectState literal (scenario.sampleRate);
    // Each run has its own state at the same rate, so the final states can be compared field by
    // field.
    EffectState cached (scenario.sampleRate);
    EffectState blocks (scenario.sampleRate);
    CachedEffectChain chain (cached);
    // A capacity of 256 samples, while block lengths go up to 700, so processBlock has to work
    // through some blocks in parts.
    CachedEffectChain blockChain (blocks, 256);

    AutomationScript script (scenario.seed, scenario.style);
    // Multiplying by 7919 gives the input stream a seed apart from the automation seed. Unsigned
    // overflow here wraps, which is well defined.
    InputScript input (scenario.seed * 7919u, scenario.input);
    // Only the literal run counts guard firings, through the pointer handed to runLiteralChain.
    GuardCount guards;

    const auto n = static_cast<size_t> (scenario.samples);
    std::vector<float> inputs (n), expected (n), got (n);
    // The per-sample settings are stored so the block run can replay exactly what the two
    // per-sample runs saw.
    std::vector<ChainSettings> settings (n);

    for (size_t j = 0; j < n; ++j)
    {
        ChainSettings& p = settings[j];
        // The pin runs after the script, so its fields override the scripted ones for that sample.
        p = script.next();
        if (scenario.pin)
            scenario.pin (p, static_cast<int> (j));

        inputs[j] = input.next();
        // The literal and cached runs advance in lockstep, each on its own state.
        expected[j] = runLiteralChain (literal, inputs[j], p, &guards);
        got[j] = runCachedChain (chain, inputs[j], p);
    }

    // Starts as a copy of the inputs because processBlock reads each sample from the buffer and
    // writes the output back in place.
    std::vector<float> gotBlocks (inputs);
    std::mt19937 blockLengths (scenario.seed);
    for (size_t done = 0; done < n;)
    {
        // Lengths are 1..700, clipped to what remains. For example, with 10 samples left a draw of
        // 500 gives a block of 10.
        const auto length = std::min (n - done, static_cast<size_t> (std::uniform_int_distribution<int> (1, 700) (blockLengths)));
        blockChain.processBlock (gotBlocks.data() + done, settings.data() + done, static_cast<int> (length));
        done += length;
    }

    for (const auto* run : { &got, &gotBlocks })
    {
        // A result of -1 means no sample differs.
        const long mismatch = effect_state_bits::firstDifferentSample (expected.data(), run->data(), n);
        // std::max (mismatch, 0L) keeps the index valid when mismatch is -1, because the message
        // is built even when the check passes.
        EXPECT_EQ (mismatch, -1) << (run == &got ? "sample by sample" : "blocks") << ": first differing sample " << mismatch
                                 << ": literal " << expected[static_cast<size_t> (std::max (mismatch, 0L))] << ", cached "
                                 << (*run)[static_cast<size_t> (std::max (mismatch, 0L))];
    }
    // An empty string means no field of the states differs. This catches state drift that the
    // outputs alone might hide.
    EXPECT_EQ (effect_state_bits::firstDifference (literal, cached), "");
    EXPECT_EQ (effect_state_bits::firstDifference (literal, blocks), "");

    // The pinned stretches must really have reached the region they are about.
    if (scenario.expectWahRunaway)
        EXPECT_GT (guards.wah, 0);
    if (scenario.expectDistortionRunaway)
        EXPECT_GT (guards.distortion, 0);
}

INSTANTIATE_TEST_SUITE_P (Automation, CachedEffectChainEquivalence, testing::ValuesIn (scenarios()),
                          [] (const testing::TestParamInfo<Scenario>& info)
                          {
                              std::string name;
                              // Only alphanumeric characters are kept, because gtest parameter
                              // names allow no spaces or punctuation. For example, "NaN samples
                              // meeting NaN parameters, run 1" becomes
                              // "NaNsamplesmeetingNaNparametersrun1".
                              for (const char* c = info.param.name; *c != 0; ++c)
                                  if (std::isalnum (static_cast<unsigned char> (*c)))
                                      name += *c;
                              return name;
                          });

TEST (CachedEffectChain, TheCabinetIsDesignedTheFirstTimeTheAmpSlotRunsAndNotBefore)
{
    EffectState literal (48000), cached (48000);
    CachedEffectChain chain (cached);

    // Other slots running leave the cabinet as constructed, all zero.
    for (float x : { 0.3f, -0.2f, 0.1f })
    {
        ASSERT_EQ (processWahSlot (literal, x, 0.5f, 0.3f, 0.7f), chain.processWahSlot (x, 0.5f, 0.3f, 0.7f));
        ASSERT_EQ (processDelaySlot (literal, x, 0.01f, 0.5f), chain.processDelaySlot (x, 0.01f, 0.5f));
    }
    EXPECT_EQ (effect_state_bits::firstDifference (literal, cached), "");
    // A zero a0 shows the cabinet filter has not been designed yet, although the wah and delay
    // slots have run three times.
    EXPECT_EQ (cached.cabHighPass.a0, 0.0f);

    const float expected = processAmpSlot (literal, 0.25f, 0.7f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (chain.processAmpSlot (0.25f, 0.7f, 0.5f, 0.5f, 0.5f), expected);
    EXPECT_EQ (effect_state_bits::firstDifference (literal, cached), "");
    // The first amp slot call designs the cabinet in the cached state, just as it does in the
    // literal state.
    EXPECT_NE (cached.cabHighPass.a0, 0.0f);
}

TEST (CachedEffectChain, RunsOnTheStateItWasMadeFor)
{
    EffectState state (44100);
    CachedEffectChain chain (state);
    // The chain keeps a reference to the state it was given, so slot calls change that very
    // object.
    EXPECT_EQ (&chain.getState(), &state);

    chain.processDelaySlot (1.0f, 0.5f, 0.5f);
    // One delay call moves the write index from 0 to 1 and stores 0.5 at index 0 of the given
    // state's buffer.
    EXPECT_EQ (state.delayWriteIndex, 1);
    EXPECT_EQ (state.delayBuffer[0], 0.5f);
}

namespace
{
    // A NaN sample meeting a NaN parameter (or a NaN already stored) in one
    // slot, the two NaNs differing in sign and payload.
    struct Collision
    {
        const char* name;
        std::function<void (ChainSettings&)> set;
    };

    // The two NaNs differ in both sign and payload, so the output bits show which operand a NaN
    // operation passed on.
    const float sampleNaN = nanWithPayload (0x0BAD, true);
    const float parameterNaN = nanWithPayload (0x0123, false);

    const std::vector<Collision>& collisions()
    {
        static const std::vector<Collision> table {
            { "wah frequency", [] (ChainSettings& p) { p.wahOn = 1; p.wahFreq = parameterNaN; } },
            { "wah damping", [] (ChainSettings& p) { p.wahOn = 1; p.wahRes = parameterNaN; } },
            { "wah gain", [] (ChainSettings& p) { p.wahOn = 1; p.wahGain = parameterNaN; } },
            { "distortion gain", [] (ChainSettings& p) { p.distOn = 1; p.distGain = parameterNaN; } },
            { "distortion frequency", [] (ChainSettings& p) { p.distOn = 1; p.distFreq = parameterNaN; } },
            { "amp drive", [] (ChainSettings& p) { p.ampOn = 1; p.ampDrv = parameterNaN; } },
            { "amp low", [] (ChainSettings& p) { p.ampOn = 1; p.ampLo = parameterNaN; } },
            { "amp mid", [] (ChainSettings& p) { p.ampOn = 1; p.ampMid = parameterNaN; } },
            { "amp high", [] (ChainSettings& p) { p.ampOn = 1; p.ampHi = parameterNaN; } },
            { "delay amount", [] (ChainSettings& p) { p.ampOn = 0; p.delOn = 1; p.delAm = parameterNaN; p.delTme = 0.0f; } },
            { "delay time", [] (ChainSettings& p) { p.ampOn = 0; p.delOn = 1; p.delTme = parameterNaN; } },
            { "output level", [] (ChainSettings& p) { p.ampOn = 0; p.mast = parameterNaN; } },
        };
        return table;
    }
}

TEST (CachedEffectChain, NaNSamplesMeetingNaNParametersGiveTheLiteralBits)
{
    // Each collision starts from fresh states, so a NaN left in history by one case cannot leak
    // into the next.
    for (const auto& collision : collisions())
    {
        EffectState literal (48000), cached (48000);
        CachedEffectChain chain (cached);

        // Clean samples first, then NaN parameter and NaN samples together,
        // then clean samples with the NaN parameter still set.
        std::vector<float> expected, got;
        // Samples 0..7 are clean. From 8 on the NaN parameter is set, and every sample except
        // those with j % 3 == 0 is the NaN sample. For example j = 9 gives 0.25 * (2 - 3) = -0.25,
        // while j = 10 gives NaN.
        for (int j = 0; j < 64; ++j)
        {
            ChainSettings p;
            if (j >= 8)
                collision.set (p);

            const float x = (j >= 8 && j % 3 != 0) ? sampleNaN : 0.25f * static_cast<float> ((j % 7) - 3);
            expected.push_back (runLiteralChain (literal, x, p));
            got.push_back (runCachedChain (chain, x, p));
        }

        EXPECT_EQ (effect_state_bits::firstDifferentSample (expected.data(), got.data(), expected.size()), -1) << collision.name;
        EXPECT_EQ (effect_state_bits::firstDifference (literal, cached), "") << collision.name;
    }
}

TEST (CachedEffectChain, BlocksAndSlotCallsCanTakeTurnsOnOneChain)
{
    EffectState literal (48000), cached (48000);
    // A capacity of 64 with blocks of 100, so each block runs in parts.
    CachedEffectChain chain (cached, 64);

    ChainSettings blockSettings;
    blockSettings.wahOn = blockSettings.distOn = blockSettings.delOn = 1;
    // One copy of the block settings for each of the 100 samples, as processBlock takes a settings
    // entry per sample.
    std::vector<ChainSettings> settings (100, blockSettings);

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int round = 0; round < 6; ++round)
    {
        // A block at the block settings...
        std::vector<float> in (100), expected (100);
        for (auto& x : in)
            x = noise (rng);
        for (size_t j = 0; j < in.size(); ++j)
            expected[j] = runLiteralChain (literal, in[j], blockSettings);
        // The block output replaces the input in place and is compared with what the literal slots
        // gave for the same samples.
        chain.processBlock (in.data(), settings.data(), static_cast<int> (in.size()));
        ASSERT_EQ (effect_state_bits::firstDifferentSample (expected.data(), in.data(), in.size()), -1) << "round " << round;

        // ...then single slot calls with other parameters, which redesign the same filters.
        const float x = noise (rng);
        // The knob goes 0.0, 0.1, ... 0.5 over the six rounds, so each round's slot calls use
        // values that differ from the block settings. The next block must then move the filters
        // back to the block settings and still match.
        const float knob = 0.1f * static_cast<float> (round);
        ASSERT_TRUE (effect_state_bits::sameBits (processWahSlot (literal, x, knob, 0.5f, knob), chain.processWahSlot (x, knob, 0.5f, knob)));
        ASSERT_TRUE (effect_state_bits::sameBits (processDistortionSlot (literal, x, knob, knob), chain.processDistortionSlot (x, knob, knob)));
        ASSERT_TRUE (effect_state_bits::sameBits (processAmpSlot (literal, x, knob, knob, knob, knob), chain.processAmpSlot (x, knob, knob, knob, knob)));
        ASSERT_TRUE (effect_state_bits::sameBits (applyOutputLevel (x, knob), chain.applyOutputLevel (x, knob)));
        // Both states must still match after the slot calls, before the next round's block builds
        // on them.
        ASSERT_EQ (effect_state_bits::firstDifference (literal, cached), "") << "round " << round;
    }
}
