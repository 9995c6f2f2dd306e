// Presets in the renderer: --preset sets every control (and the quality)
// exactly as the same values given by --set would, every --set applies over
// it, and a MIDI file's Program Changes select from --presets at their exact
// sample, the echoes carrying on into the new sound.

#include "RenderFixture.h"

#include "AudioMidiHandler.h"
#include "PresetFile.h"
#include "RenderOptions.h"
#include "SwitchRamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using velthorn::engine::AudioMidiHandler;
using velthorn::engine::SwitchRamp;
using velthorn::render::RenderOptions;

namespace
{
    using rendertest::makeSignal;
    using velthorn::presets::Preset;
    using velthorn::presets::PresetFile;
    namespace table = velthorn::controls;

    constexpr int rate = 48000;
    constexpr int ticksPerQuarter = 480;   // at 120 bpm, 1 tick = 50 samples at 48 kHz

    std::size_t at (const char* id)
    {
        return static_cast<std::size_t> (table::positionOfId (id));
    }

    Preset presetWith (const std::string& name, std::initializer_list<std::pair<const char*, float>> changes, int quality = 1)
    {
        Preset preset;
        preset.name = name;
        preset.quality = quality;

        for (const auto& [id, value] : changes)
            preset.controls[at (id)] = value;

        return preset;
    }

    // Two sounds far apart, both with the delay on.
    const Preset presetA = presetWith ("A", { { "ampDrv", 0.37f }, { "mast", 0.55f }, { "delOn", 1.0f }, { "delTme", 0.2f },
                                              { "delAm", 0.6f }, { "ampLo", 0.31f } });
    const Preset presetB = presetWith ("B", { { "distOn", 1.0f }, { "distGain", 0.45f }, { "ampDrv", 0.8f }, { "mast", 0.5f },
                                              { "delOn", 1.0f }, { "delTme", 0.3f }, { "ampHi", 0.8f } });

    // Every control of `preset` as --set arguments, in the shortest text
    // that reads back as the same float.
    std::vector<std::string> asSettings (const Preset& preset)
    {
        std::vector<std::string> arguments;

        for (std::size_t i = 0; i < table::numControls; ++i)
        {
            char text[64];
            const auto end = std::to_chars (std::begin (text), std::end (text), preset.controls[i]).ptr;
            arguments.push_back ("--set");
            arguments.push_back (std::string (table::table[i].id) + "=" + std::string (text, end));
        }

        return arguments;
    }

    std::vector<std::string> joined (std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    void setAll (AudioMidiHandler& engine, const Preset::Controls& controls)
    {
        for (std::size_t i = 0; i < table::numControls; ++i)
            engine.setParameter (table::table[i].engineIndex, controls[i]);
    }

    // The reference: the engine over a mono input and its tail, starting
    // with `first`, every control set to `then` right before sample
    // `switchAt` (never, when it is negative), with the chain's state kept.
    // `reference` with the samples a switch at `switchAt` smooths (see
    // SwitchRamp) taken from `rendered`: the output leaves the new sound's
    // plain output there on purpose, and is compared everywhere else.
    std::vector<float> butForTheSwitch (std::vector<float> reference, const std::vector<float>& rendered, int64_t switchAt)
    {
        const auto from = static_cast<std::size_t> (switchAt);
        const auto to = std::min ({ reference.size(), rendered.size(),
                                    from + static_cast<std::size_t> (SwitchRamp::samplesSmoothed (rate)) });

        for (auto i = from; i < to; ++i)
            reference[i] = rendered[i];

        return reference;
    }

    std::vector<float> renderSwitching (const std::vector<float>& input, int64_t tail, const Preset::Controls& first,
                                        int64_t switchAt, const Preset::Controls& then)
    {
        std::vector<float> padded (input);
        padded.resize (input.size() + static_cast<std::size_t> (tail), 0.0f);
        std::vector<float> output (padded.size(), 0.0f);

        AudioMidiHandler engine;
        setAll (engine, first);
        engine.prepare (rate, 512);

        const auto runPiece = [&] (int64_t from, int64_t to)
        {
            for (auto start = from; start < to; start += 512)
            {
                const auto length = static_cast<int> (std::min<int64_t> (512, to - start));
                const float* in[] { padded.data() + start };
                float* out[] { output.data() + start };
                engine.process (in, 1, out, 1, length);
            }
        };

        const auto total = static_cast<int64_t> (padded.size());
        const auto cut = switchAt < 0 ? total : std::min (switchAt, total);
        runPiece (0, cut);
        setAll (engine, then);
        runPiece (cut, total);
        engine.release();
        return output;
    }

    class RenderPresets : public RenderFixture
    {
    protected:
        std::string writePreset (const std::string& name, const Preset& preset)
        {
            const auto path = dir.path (name);
            EXPECT_EQ (PresetFile::write (preset, juce::File (path)), "");
            return path;
        }

        // A song whose events land on ticks (120 bpm, so tick t is sample 50 t).
        void writeSong (const std::string& name, const std::vector<std::pair<int, juce::MidiMessage>>& events)
        {
            juce::MidiMessageSequence track;

            for (const auto& [tick, message] : events)
                track.addEvent (message, tick);

            juce::MidiFile file;
            file.setTicksPerQuarterNote (ticksPerQuarter);
            file.addTrack (track);
            rendertest::writeMidiFile (dir.path (name), file);
        }

        // A folder "list" of presets whose entries (after the five factory
        // ones) are `entries`, in that order.
        void writeList (const std::vector<Preset>& entries)
        {
            juce::File (dir.path ("list")).createDirectory();

            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                char name[32];
                std::snprintf (name, sizeof name, "list/%03d.json", static_cast<int> (i));
                writePreset (name, entries[i]);
            }
        }

        std::vector<float> monoInput (double seconds, uint32_t seed = 5)
        {
            const auto input = makeSignal (1, static_cast<int64_t> (seconds * rate), rate, 0.3f, seed);
            writeInput ("in.wav", input);
            return input.channels[0];
        }
    };

    TEST_F (RenderPresets, APresetIsTheSameAsItsValuesGivenBySet)
    {
        monoInput (0.5);
        writePreset ("a.json", presetA);
        const auto viaPreset = renderOk ({ "in.wav", "preset.wav", "--preset", "a.json", "--tail", "0.5" }, "preset.wav");
        const auto viaSet = renderOk (joined ({ "in.wav", "set.wav", "--tail", "0.5" }, asSettings (presetA)), "set.wav");

        ASSERT_EQ (viaPreset.channels.size(), 1u);
        expectEveryChannelIs (viaPreset, viaSet.channels[0], "--preset against --set");

        // And it is A's sound, not the default one.
        const auto plain = renderOk ({ "in.wav", "plain.wav", "--tail", "0.5" }, "plain.wav");
        EXPECT_NE (rendertest::firstDifference (plain.channels[0], viaPreset.channels[0]), -1);
    }

    TEST_F (RenderPresets, EverySetAppliesAfterThePresetWhereverItStands)
    {
        monoInput (0.5);
        writePreset ("a.json", presetA);

        auto expected = presetA;
        expected.controls[at ("ampDrv")] = 0.9f;
        expected.controls[at ("delOn")] = 0.0f;
        const auto reference = renderOk (joined ({ "in.wav", "ref.wav" }, asSettings (expected)), "ref.wav");

        const auto after = renderOk ({ "in.wav", "after.wav", "--preset", "a.json", "--set", "ampDrv=0.9", "--set", "delOn=0" },
                                     "after.wav");
        expectEveryChannelIs (after, reference.channels[0], "--set after --preset");

        const auto before = renderOk ({ "in.wav", "before.wav", "--set", "ampDrv=0.9", "--set", "delOn=0", "--preset", "a.json" },
                                      "before.wav");
        expectEveryChannelIs (before, reference.channels[0], "--set before --preset");
    }

    TEST_F (RenderPresets, APresetsQualityAppliesUnlessOversampleIsGiven)
    {
        monoInput (0.3);
        auto oversampled = presetA;
        oversampled.quality = 2;
        writePreset ("q2.json", oversampled);

        const auto viaPreset = renderOk ({ "in.wav", "p.wav", "--preset", "q2.json" }, "p.wav");
        const auto viaOption = renderOk (joined ({ "in.wav", "o.wav", "--oversample", "2" }, asSettings (presetA)), "o.wav");
        expectEveryChannelIs (viaPreset, viaOption.channels[0], "the preset's quality 2");

        const auto overridden = renderOk ({ "in.wav", "p1.wav", "--preset", "q2.json", "--oversample", "1" }, "p1.wav");
        const auto atOne = renderOk (joined ({ "in.wav", "o1.wav" }, asSettings (presetA)), "o1.wav");
        expectEveryChannelIs (overridden, atOne.channels[0], "--oversample 1 over the preset's quality");
        EXPECT_NE (rendertest::firstDifference (viaPreset.channels[0], atOne.channels[0]), -1);
    }

    TEST_F (RenderPresets, AProgramChangeSwitchesAtItsExactSampleAndTheEchoesCarryOn)
    {
        // Half a second of signal, then silence: the switch comes in the
        // silence, where all that sounds is the delay's echoes.
        const auto input = monoInput (0.5);
        writePreset ("a.json", presetA);
        writeList ({ presetA, presetB });   // entries 5 and 6
        constexpr int tick = 1100;          // sample 55000
        constexpr int64_t switchAt = 55000;
        writeSong ("song.mid", { { tick, juce::MidiMessage::programChange (1, 6) } });

        const std::vector<std::string> common { "--preset", "a.json", "--presets", "list", "--tail", "1.5" };
        const auto switched = renderOk (joined ({ "in.wav", "switched.wav", "--midi", "song.mid" }, common), "switched.wav");
        const auto aAlone = renderOk (joined ({ "in.wav", "a.wav" }, common), "a.wav");
        const auto& out = switched.channels[0];
        const auto tail = static_cast<int64_t> (1.5 * rate);

        // Before the switch: A alone, bit for bit; from it on, different.
        ASSERT_EQ (out.size(), aAlone.channels[0].size());
        EXPECT_EQ (rendertest::firstDifference (out, aAlone.channels[0]), switchAt);

        // From it on: B with A's echoes, as the engine switched at that
        // sample with its state kept gives it.
        const auto reference = renderSwitching (input, tail, presetA.controls, switchAt, presetB.controls);
        expectEveryChannelIs (switched, butForTheSwitch (reference, out, switchAt), "switched at sample 55000");

        // Which a fresh start of B, hearing only silence from there, would not
        // have: the echo energy right after the switch is all carried over.
        double echo = 0.0;
        for (int64_t i = switchAt; i < switchAt + rate / 2; ++i)
            echo += static_cast<double> (out[static_cast<std::size_t> (i)]) * out[static_cast<std::size_t> (i)];

        const std::vector<float> silence (static_cast<std::size_t> (rate / 2), 0.0f);
        const auto freshB = renderSwitching (silence, 0, presetB.controls, -1, presetB.controls);
        double fresh = 0.0;
        for (const auto x : freshB)
            fresh += static_cast<double> (x) * x;

        EXPECT_GT (echo, 1.0e-4);
        EXPECT_EQ (fresh, 0.0);
    }

    TEST_F (RenderPresets, AProgramNumberWithNoPresetChangesNothing)
    {
        monoInput (0.5);
        writePreset ("a.json", presetA);
        writeList ({ presetB });   // entry 5; 6 and beyond are empty
        writeSong ("song.mid", { { 100, juce::MidiMessage::programChange (1, 6) },
                                 { 200, juce::MidiMessage::programChange (1, 127) } });

        const std::vector<std::string> common { "--preset", "a.json", "--presets", "list", "--tail", "0.5" };
        const auto withChange = renderOk (joined ({ "in.wav", "pc.wav", "--midi", "song.mid" }, common), "pc.wav");
        const auto without = renderOk (joined ({ "in.wav", "none.wav" }, common), "none.wav");
        expectEveryChannelIs (withChange, without.channels[0], "a program with no preset");
    }

    TEST_F (RenderPresets, WithoutPresetsProgramChangesAreIgnored)
    {
        monoInput (0.5);
        writePreset ("a.json", presetA);
        writeSong ("song.mid", { { 100, juce::MidiMessage::programChange (1, 1) } });

        const auto withChange = renderOk ({ "in.wav", "pc.wav", "--preset", "a.json", "--midi", "song.mid" }, "pc.wav");
        const auto without = renderOk ({ "in.wav", "none.wav", "--preset", "a.json" }, "none.wav");
        expectEveryChannelIs (withChange, without.channels[0], "no --presets");
    }

    TEST_F (RenderPresets, BankSelectLsbPicksTheSecondBlockOf128)
    {
        const auto input = monoInput (0.5);
        writePreset ("a.json", presetA);

        // Entry 128 (bank 1, program 0) is B; every other one is A.
        std::vector<Preset> entries (130, presetA);
        entries[128 - 5] = presetB;
        writeList (entries);
        writeSong ("song.mid", { { 300, juce::MidiMessage::controllerEvent (1, 32, 1) },
                                 { 400, juce::MidiMessage::programChange (1, 0) } });

        const auto switched = renderOk ({ "in.wav", "bank.wav", "--preset", "a.json", "--presets", "list", "--midi", "song.mid" },
                                        "bank.wav");
        expectEveryChannelIs (switched,
                              butForTheSwitch (renderSwitching (input, 0, presetA.controls, 20000, presetB.controls),
                                               switched.channels[0], 20000),
                              "bank 1, program 0 at sample 20000");
    }

    TEST_F (RenderPresets, ControlChangeZeroStaysTheDistortionSwitch)
    {
        const auto input = monoInput (0.5);
        writePreset ("a.json", presetA);
        writeList ({ presetB });
        // CC 0 = 127 switches the distortion on; were it Bank Select, the
        // bank would be 127, where program 0 selects nothing. As it is, the
        // program selects entry 0 of bank 0: Clean, the first factory preset.
        writeSong ("song.mid", { { 100, juce::MidiMessage::controllerEvent (1, 0, 127) },
                                 { 300, juce::MidiMessage::programChange (1, 0) } });

        auto withDistortion = presetA.controls;
        withDistortion[at ("distOn")] = 1.0f;

        const auto output = renderOk ({ "in.wav", "cc0.wav", "--preset", "a.json", "--presets", "list", "--midi", "song.mid" },
                                      "cc0.wav");
        const auto aAlone = renderOk ({ "in.wav", "a.wav", "--preset", "a.json" }, "a.wav");
        const auto distortedFrom5000 = renderSwitching (input, 0, presetA.controls, 5000, withDistortion);

        // Up to sample 15000 it is A with the distortion switched on at
        // 5000, which does change the sound; from 15000 on, program 0 has
        // selected the first factory preset.
        EXPECT_EQ (rendertest::firstDifference (output.channels[0], distortedFrom5000), 15000);
        const auto distortionHeard = rendertest::firstDifference (distortedFrom5000, aAlone.channels[0]);
        EXPECT_GE (distortionHeard, 5000);
        EXPECT_LT (distortionHeard, 15000);
    }

    TEST_F (RenderPresets, APresetThatCannotBeReadStopsTheRenderNamingTheFile)
    {
        monoInput (0.1);
        rendertest::writeText (dir.path ("broken.json"), "{ \"format\": \"velthorn-preset\", ");
        writePreset ("good.json", presetA);

        struct Case
        {
            std::vector<std::string> arguments;
            std::string named;
            std::string reason;
        };

        const std::vector<Case> cases {
            { { "--preset", "broken.json" }, "broken.json'", "is damaged" },
            { { "--preset", "missing.json" }, "missing.json'", "does not exist" },
            { { "--presets", "good.json", "--presets", "broken.json" }, "broken.json'", "is damaged" },
            { { "--presets", "missing" }, "missing'", "does not exist" },
        };

        for (const auto& c : cases)
        {
            const auto result = run (joined ({ "in.wav", "out.wav" }, c.arguments));
            EXPECT_EQ (result.exitCode, 1) << c.named;
            EXPECT_NE (result.err.find (c.named), std::string::npos) << result.err;
            EXPECT_NE (result.err.find (c.reason), std::string::npos) << result.err;
            EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_FALSE (rendertest::exists (dir.path ("out.wav")));
        }

        // A folder with a damaged file in it is refused the same way.
        juce::File (dir.path ("list")).createDirectory();
        rendertest::writeText (dir.path ("list/bad.json"), "[]");
        const auto result = run ({ "in.wav", "out.wav", "--presets", "list" });
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_NE (result.err.find ("bad.json' is damaged"), std::string::npos) << result.err;
    }

    TEST_F (RenderPresets, WhatAPresetsReadingRepairedIsAWarningUnlessQuiet)
    {
        monoInput (0.1);
        auto text = PresetFile::toText (presetA);
        text.replace (text.find ("\"delTme\""), 8, "\"reverb\": 1, \"delTme\"");
        rendertest::writeText (dir.path ("odd.json"), text);

        auto result = run ({ "in.wav", "out.wav", "--preset", "odd.json" });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.err.find ("warning: preset '"), std::string::npos) << result.err;
        EXPECT_NE (result.err.find ("unknown control 'reverb' skipped"), std::string::npos) << result.err;

        result = run ({ "in.wav", "out.wav", "--preset", "odd.json", "--quiet" });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
    }

    TEST (RenderPresetOptions, PresetOnceAndPresetsRepeatable)
    {
        RenderOptions options;
        ASSERT_EQ (RenderOptions::parse ({ "in.wav", "out.wav", "--presets", "a", "--preset", "p.json", "--presets=b" }, options), "");
        EXPECT_EQ (options.presetPath, "p.json");
        EXPECT_EQ (options.presetListPaths, (std::vector<std::string> { "a", "b" }));
        EXPECT_FALSE (options.oversamplingGiven);

        ASSERT_EQ (RenderOptions::parse ({ "in.wav", "out.wav", "--oversample", "1" }, options), "");
        EXPECT_TRUE (options.oversamplingGiven);

        EXPECT_EQ (RenderOptions::parse ({ "in.wav", "out.wav", "--preset", "a.json", "--preset", "b.json" }, options),
                   "--preset given more than once");
        EXPECT_EQ (RenderOptions::parse ({ "in.wav", "out.wav", "--preset", "" }, options), "--preset needs a file name");
        EXPECT_EQ (RenderOptions::parse ({ "in.wav", "out.wav", "--presets" }, options), "--presets needs a value");
        EXPECT_NE (RenderOptions::usage().find ("--preset FILE.json"), std::string::npos);
        EXPECT_NE (RenderOptions::usage().find ("--presets FILE.json|FOLDER"), std::string::npos);
    }
}
