// The plugin's programs (the factory presets a host lists) and MIDI Program
// Change over the app's preset list.

#include "FactoryPresets.h"
#include "PluginState.h"
#include "PluginTestSupport.h"
#include "PresetFile.h"
#include "PresetLibrary.h"
#include "SwitchRamp.h"
#include "VelthornEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using velthorn::engine::SwitchRamp;
using velthorn::plugin::PluginParameterTable;
using velthorn::plugin::PluginState;
using velthorn::plugin::VelthornEditor;
using velthorn::plugin::VelthornProcessor;
using velthorn::presets::FactoryPresets;
using velthorn::presets::Preset;
using velthorn::presets::PresetFile;
using velthorn::presets::PresetLibrary;

using namespace plugintest;

namespace
{
    using Table = PluginParameterTable;
    using Wrapper = juce::AudioProcessor::WrapperType;

    constexpr double rate = 48000.0;
    constexpr int numFactoryPresets = 5;
    // "Default", the sound a fresh instance starts with, after them.
    constexpr int defaultProgram = numFactoryPresets;

    // A user preset, sorted after the factory presets as entry 5.
    Preset userPreset()
    {
        Preset preset;
        preset.name = "Zed";
        const auto set = [&preset] (const char* id, float value)
        {
            preset.controls[static_cast<size_t> (Table::positionForId (id))] = value;
        };
        set ("distOn", 1.0f);
        set ("distGain", 0.8125f);
        set ("delOn", 1.0f);
        set ("delTme", 0.1875f);
        set ("mast", 0.375f);
        return preset;
    }

    Preset::Controls parameterValues (VelthornProcessor& processor)
    {
        Preset::Controls values {};
        for (int position = 0; position < Table::numParameters; ++position)
            values[static_cast<size_t> (position)] = processor.getHostParameters().engineValue (position);
        return values;
    }

    Preset::Controls engineValues (VelthornProcessor& processor)
    {
        Preset::Controls values {};
        for (size_t position = 0; position < values.size(); ++position)
            values[position] = processor.getEngine().controlValue (position);
        return values;
    }

    // Every parameter as a host's automation sets it.
    void setEveryParameter (VelthornProcessor& processor, const Preset::Controls& controls)
    {
        for (int position = 0; position < Table::numParameters; ++position)
            setFromHost (processor, position, controls[static_cast<size_t> (position)]);
    }

    void setQuality (VelthornProcessor& processor, int factor)
    {
        auto& quality = processor.getQualityParameter();
        quality.setValueNotifyingHost (quality.normalisedFor (factor));
    }

    // The part of `input` from `start` on for `length` samples.
    Channels slice (const Channels& input, int start, int length)
    {
        Channels part;
        for (const auto& channel : input)
            part.emplace_back (channel.begin() + start, channel.begin() + start + length);
        return part;
    }

    Channels joined (const Channels& first, const Channels& second)
    {
        auto result = first;
        for (size_t c = 0; c < result.size(); ++c)
            result[c].insert (result[c].end(), second[c].begin(), second[c].end());
        return result;
    }

    const char* wrapperName (Wrapper wrapper)
    {
        return wrapper == juce::AudioProcessor::wrapperType_LV2 ? "LV2" : "VST3";
    }

    // The user's preset folder is the app's, under HOME: every run of these
    // tests gets a home of its own, holding one user preset.
    class PluginProgramTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            if (const char* home = std::getenv ("HOME"))
                previousHome = home;

            home = std::make_unique<juce::TemporaryFile>();
            home->getFile().createDirectory();
            ::setenv ("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);

            const auto folder = PresetLibrary::defaultUserFolder();
            ASSERT_TRUE (folder.isAChildOf (home->getFile())) << folder.getFullPathName();
            ASSERT_TRUE (folder.createDirectory().wasOk());
            ASSERT_EQ (PresetFile::write (userPreset(), folder.getChildFile ("Zed.json")), "");
        }

        static void TearDownTestSuite()
        {
            home->getFile().deleteRecursively();
            home = nullptr;

            if (previousHome.has_value())
                ::setenv ("HOME", previousHome->c_str(), 1);
            else
                ::unsetenv ("HOME");
        }

        static inline std::unique_ptr<juce::TemporaryFile> home;
        static inline std::optional<std::string> previousHome;
    };
}

TEST_F (PluginProgramTest, TheProgramsAreTheFactoryPresetsInOrderThenTheDefaultSound)
{
    const char* const names[] { "Clean", "Crunch", "High-Gain Lead", "Wah Funk", "Ambient Echo", "Default" };

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto processor = makeProcessor (2, 2, rate, 256, wrapper);
        ASSERT_NE (processor, nullptr);

        ASSERT_EQ (processor->getNumPrograms(), numFactoryPresets + 1) << wrapperName (wrapper);
        for (int i = 0; i <= defaultProgram; ++i)
            EXPECT_EQ (processor->getProgramName (i), names[i]) << wrapperName (wrapper);

        // The user's presets are for MIDI only, and nothing lies beyond.
        for (const int outside : { -1, defaultProgram + 1, 128 })
            EXPECT_EQ (processor->getProgramName (outside), "") << outside;

        // A fresh instance plays the default sound, and says so: a host's
        // first choice of Clean is a change it passes on.
        EXPECT_EQ (processor->getCurrentProgram(), defaultProgram);
        EXPECT_EQ (parameterValues (*processor), Preset::defaultControls());

        processor->setCurrentProgram (0);
        EXPECT_EQ (parameterValues (*processor), FactoryPresets::all()[0].controls);
        processor->setCurrentProgram (defaultProgram);
        EXPECT_EQ (processor->getCurrentProgram(), defaultProgram);
        EXPECT_EQ (parameterValues (*processor), Preset::defaultControls());
        EXPECT_EQ (engineValues (*processor), Preset::defaultControls());

        processor->changeProgramName (1, "Renamed");
        EXPECT_EQ (processor->getProgramName (1), "Crunch");
    }
}

// A program chosen sets the engine and the parameters together: the sound
// is bit for bit that of a fresh instance whose parameters the host set to
// the preset's values, and a state taken at once holds them. The quality
// stays as it was.
TEST_F (PluginProgramTest, AChosenProgramSoundsAsItsValuesSetByTheHost)
{
    const auto input = makeInput (2, 6000, 17);
    const auto blocks = randomBlockSizes (6000, 512, 5);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        for (int program = 0; program < numFactoryPresets; ++program)
        {
            const auto& preset = FactoryPresets::all()[static_cast<size_t> (program)];
            const auto label = std::string (wrapperName (wrapper)) + " " + preset.name;

            auto chosen = makeProcessor (2, 2, rate, 512, wrapper);
            setQuality (*chosen, 2);
            chosen->setCurrentProgram (program);

            EXPECT_EQ (chosen->getCurrentProgram(), program) << label;
            EXPECT_EQ (parameterValues (*chosen), preset.controls) << label;
            EXPECT_EQ (engineValues (*chosen), preset.controls) << label;
            EXPECT_EQ (chosen->getQualityParameter().getFactor(), 2) << label;

            juce::MemoryBlock state;
            chosen->getStateInformation (state);
            const auto stored = PluginState::read (state.getData(), static_cast<int> (state.getSize()), {});
            ASSERT_TRUE (stored.has_value()) << label;
            EXPECT_EQ (*stored, preset.controls) << label;

            auto setByHost = makeProcessor (2, 2, rate, 512, wrapper);
            setQuality (*setByHost, 2);
            setEveryParameter (*setByHost, preset.controls);

            const auto expected = run (*setByHost, input, 2, { 512 });
            const auto got = run (*chosen, input, 2, blocks);
            EXPECT_TRUE (bitIdentical (expected[0], got[0]) && bitIdentical (expected[1], got[1])) << label;
            EXPECT_EQ (chosen->getQualityParameter().getFactor(), 2) << label;
        }
    }
}

TEST_F (PluginProgramTest, AProgramOutOfRangeChangesNothing)
{
    auto processor = makeProcessor (2, 2, rate, 256);
    processor->setCurrentProgram (3);
    setFromHost (*processor, Table::positionForId ("mast"), 0.25f);
    run (*processor, makeInput (2, 256, 1), 2, { 256 });

    const auto parameters = parameterValues (*processor);
    const auto engine = engineValues (*processor);

    for (const int outside : { -1, defaultProgram + 1, 1000 })
    {
        processor->setCurrentProgram (outside);
        EXPECT_EQ (processor->getCurrentProgram(), 3) << outside;
        EXPECT_EQ (parameterValues (*processor), parameters) << outside;
        EXPECT_EQ (engineValues (*processor), engine) << outside;
    }
}

// The VST3 wrapper may choose a program on the audio thread; the host hears
// of the parameters and of the program from the message thread, the
// program after the parameters.
TEST_F (PluginProgramTest, TheHostIsToldOfAProgramFromTheMessageThread)
{
    auto processor = makeProcessor (2, 2, rate, 256, juce::AudioProcessor::wrapperType_VST3);

    struct Listener final : juce::AudioProcessorListener
    {
        explicit Listener (VelthornProcessor& p) : processor (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            EXPECT_TRUE (programsHeard.empty()) << "a parameter after the program";
            parametersHeard.push_back (index);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.programChanged)
                return;

            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            programsHeard.push_back (processor.getCurrentProgram());
        }

        VelthornProcessor& processor;
        std::vector<int> parametersHeard;
        std::vector<int> programsHeard;
    } listener { *processor };

    processor->addListener (&listener);

    std::thread audio ([&]
    {
        processor->setCurrentProgram (2);
        run (*processor, makeInput (2, 256, 4), 2, { 256 });
    });
    audio.join();

    EXPECT_TRUE (listener.programsHeard.empty());

    for (int turns = 0; listener.programsHeard.empty() && turns < 500; ++turns)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    processor->removeListener (&listener);
    EXPECT_EQ (listener.programsHeard, std::vector<int> { 2 });
    EXPECT_EQ (listener.parametersHeard.size(), static_cast<size_t> (Table::numParameters));
}

namespace
{
    struct ProgramChangeCase
    {
        const char* name;
        // At the switch's sample, in this order.
        std::vector<juce::MidiMessage> messages;
        // The list entry that must be in use from then on, or -1 for none.
        int entry;
    };

    // The preset at an entry of the app's list (the factory presets, then
    // the one user preset).
    Preset::Controls entryControls (int entry)
    {
        return entry < numFactoryPresets ? FactoryPresets::all()[static_cast<size_t> (entry)].controls
                                         : userPreset().controls;
    }
}

// A Program Change in a block switches at its sample: before it the output
// is the old sound's alone, bit for bit, and once the switch's step has been
// smoothed (see SwitchRamp) the same as the host choosing the preset between
// two blocks right there (the echoes and filters carry on). The parameters then hold the preset, and the current
// program follows a factory one. A number with no preset changes nothing.
TEST_F (PluginProgramTest, AMidiProgramChangeSwitchesAtItsSample)
{
    const auto programChange = [] (int program) { return juce::MidiMessage::programChange (1, program); };
    const auto control = [] (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); };

    const ProgramChangeCase cases[] {
        { "Crunch", { programChange (1) }, 1 },
        { "AmbientEchoOnChannel16", { juce::MidiMessage::programChange (16, 4) }, 4 },
        { "TheUserPresetAfterTheFactoryOnes", { programChange (5) }, 5 },
        { "NoPresetAtSix", { programChange (6) }, -1 },
        // Bank Select LSB picks the block of 128: bank 1 holds nothing.
        { "NoPresetInBank1", { control (32, 1), programChange (1) }, -1 },
        { "Bank0AgainAfterBank1", { control (32, 1), control (32, 0), programChange (3) }, 3 },
        // CC 0 stays the distortion's switch: were it Bank Select, bank 1
        // would hold nothing.
        { "Cc0IsNoBankSelect", { control (0, 1), programChange (2) }, 2 },
    };

    constexpr int total = 7000;
    constexpr int at = 2777;
    const auto input = makeInput (2, total, 23);
    const auto blocks = randomBlockSizes (total, 400, 8);

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (2, 2, rate, 512);
        std::vector<TimedEvent> events;
        for (const auto& message : c.messages)
            events.push_back ({ at, message });

        const auto got = run (*processor, input, 2, blocks, events);

        auto oldSoundAlone = makeProcessor (2, 2, rate, 512);
        const auto old = run (*oldSoundAlone, input, 2, { 512 });

        auto reference = makeProcessor (2, 2, rate, 512);
        const auto before = run (*reference, slice (input, 0, at), 2, { 512 });
        if (c.entry >= 0)
            setEveryParameter (*reference, entryControls (c.entry));
        const auto expected = joined (before, run (*reference, slice (input, at, total - at), 2, { 512 }));

        for (size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE (bitIdentical (std::vector<float> (old[channel].begin(), old[channel].begin() + at),
                                       std::vector<float> (got[channel].begin(), got[channel].begin() + at)))
                << c.name << ": the old sound before the switch";
            const auto smoothedUntil = at + SwitchRamp::samplesSmoothed (rate);
            EXPECT_TRUE (bitIdentical (std::vector<float> (expected[channel].begin() + smoothedUntil, expected[channel].end()),
                                       std::vector<float> (got[channel].begin() + smoothedUntil, got[channel].end())))
                << c.name;
        }

        const auto held = c.entry >= 0 ? entryControls (c.entry) : Preset::defaultControls();
        EXPECT_EQ (parameterValues (*processor), held) << c.name;
        EXPECT_EQ (engineValues (*processor), held) << c.name;
        EXPECT_EQ (processor->getCurrentProgram(), c.entry >= 0 && c.entry < numFactoryPresets ? c.entry : defaultProgram) << c.name;

        if (c.entry < 0)
            EXPECT_TRUE (bitIdentical (old[0], got[0])) << c.name << ": nothing changed";
    }
}

// A user preset is no program of the host's: the program last chosen stays.
TEST_F (PluginProgramTest, AUserPresetLeavesTheCurrentProgram)
{
    auto processor = makeProcessor (2, 2, rate, 256);
    processor->setCurrentProgram (3);
    run (*processor, makeInput (2, 512, 2), 2, { 256 }, { { 300, juce::MidiMessage::programChange (1, 5) } });

    EXPECT_EQ (parameterValues (*processor), userPreset().controls);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
}

// While the host bypasses the plugin its controls still follow MIDI, in the
// block's order: a control change after a Program Change holds.
TEST_F (PluginProgramTest, AProgramChangeWhileBypassedActsInOrder)
{
    auto processor = makeProcessor (2, 2, rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 2), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 20);
    processor->processBlockBypassed (buffer, midi);

    auto expected = FactoryPresets::all()[2].controls;
    expected[static_cast<size_t> (Table::positionForId ("ampDrv"))] = 0.0f;
    EXPECT_EQ (parameterValues (*processor), expected);
    EXPECT_EQ (engineValues (*processor), expected);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}

namespace
{
    struct StateCase
    {
        const char* name;
        // What happens before the state is taken.
        std::function<void (VelthornProcessor&)> change;
        Preset::Controls sound;
        int program;
    };
}

// The state taken after a program change reopens in a fresh instance as that
// sound, naming the program chosen, while the quality stays its own.
TEST_F (PluginProgramTest, AStateAfterAProgramChangeReopensAsThatSound)
{
    const auto midiProgram = [] (int program)
    {
        return [program] (VelthornProcessor& processor)
        {
            run (processor, makeInput (2, 1024, 3), 2, { 128 }, { { 700, juce::MidiMessage::programChange (1, program) } });
        };
    };

    auto movedAfterwards = FactoryPresets::all()[1].controls;
    movedAfterwards[static_cast<size_t> (Table::positionForId ("mast"))] = 0.3125f;

    const StateCase cases[] {
        { "ChosenByTheHost", [] (VelthornProcessor& p) { p.setCurrentProgram (4); }, FactoryPresets::all()[4].controls, 4 },
        { "ByMidi", midiProgram (3), FactoryPresets::all()[3].controls, 3 },
        { "UserPresetByMidi", midiProgram (5), userPreset().controls, defaultProgram },
        { "MovedAfterwards",
          [] (VelthornProcessor& p)
          {
              p.setCurrentProgram (1);
              setFromHost (p, Table::positionForId ("mast"), 0.3125f);
              run (p, makeInput (2, 64, 1), 2, { 64 });
          },
          movedAfterwards, 1 },
    };

    const auto input = makeInput (2, 5000, 31);

    for (const auto& c : cases)
    {
        auto source = makeProcessor (2, 2, rate, 256);
        c.change (*source);
        juce::MemoryBlock state;
        source->getStateInformation (state);

        auto reopened = makeProcessor (2, 2, rate, 256);
        reopened->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (reopened->getCurrentProgram(), c.program) << c.name;
        EXPECT_EQ (parameterValues (*reopened), c.sound) << c.name;

        auto setByHost = makeProcessor (2, 2, rate, 256);
        setEveryParameter (*setByHost, c.sound);
        const auto expected = run (*setByHost, input, 2, { 256 });
        const auto got = run (*reopened, input, 2, { 256 });
        EXPECT_TRUE (bitIdentical (expected[0], got[0]) && bitIdentical (expected[1], got[1])) << c.name;
    }
}

// The program is one more parameter element: a state without one (from
// before the programs) or with one that is no program names the one the
// caller gives for none.
TEST (PluginStateProgram, AStateWithoutAUsableProgramNamesTheNoProgramGiven)
{
    struct Case
    {
        const char* name;
        const char* programElement;
        int expected;
    };

    const Case cases[] {
        { "none: an older project", "", 9 },
        { "3", "<parameter id=\"program\" value=\"3\"/>", 3 },
        { "4.0", "<parameter id=\"program\" value=\"4.0\"/>", 4 },
        { "2.5", "<parameter id=\"program\" value=\"2.5\"/>", 9 },
        { "6: beyond the list", "<parameter id=\"program\" value=\"6\"/>", 9 },
        { "-1", "<parameter id=\"program\" value=\"-1\"/>", 9 },
        { "nan", "<parameter id=\"program\" value=\"nan\"/>", 9 },
        { "crunch", "<parameter id=\"program\" value=\"crunch\"/>", 9 },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (juce::String ("<VelthornState version=\"1\"><parameter id=\"mast\" value=\"0.25\"/>")
                                         + c.programElement + "</VelthornState>");
        ASSERT_NE (xml, nullptr) << c.name;
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);

        EXPECT_EQ (PluginState::readProgram (state.getData(), static_cast<int> (state.getSize()), numFactoryPresets + 1, 9), c.expected)
            << c.name;
    }

    const auto written = PluginState::write ({}, 1, 2);
    EXPECT_EQ (PluginState::readProgram (written.getData(), static_cast<int> (written.getSize()), numFactoryPresets + 1, 9), 2);
    EXPECT_EQ (PluginState::readProgram ("not a state", 11, numFactoryPresets + 1, 9), std::nullopt);
}

// The editor's Presets menu reads the folder afresh each time it opens; the
// numbers it shows are then the ones a Program Change selects, a preset
// saved since the plugin was made included.
TEST_F (PluginProgramTest, APresetAddedSinceIsSelectedOnceTheMenuHasReadIt)
{
    auto processor = makeProcessor (2, 2, rate, 256);
    const auto input = makeInput (2, 256, 6);

    const auto added = PresetLibrary::defaultUserFolder().getChildFile ("Zz Added.json");
    Preset preset;
    preset.name = "Zz Added";
    preset.controls[static_cast<size_t> (Table::positionForId ("mast"))] = 0.4375f;
    ASSERT_EQ (PresetFile::write (preset, added), "");

    // Not in the list read when the plugin was made.
    run (*processor, input, 2, { 256 }, { { 0, juce::MidiMessage::programChange (1, 6) } });
    EXPECT_EQ (parameterValues (*processor), Preset::defaultControls());

    {
        std::unique_ptr<VelthornEditor> editor (dynamic_cast<VelthornEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        juce::PopupMenu menu;
        editor->getPresetMenu().fill (menu);
        processor->editorBeingDeleted (editor.get());
    }

    run (*processor, input, 2, { 256 }, { { 0, juce::MidiMessage::programChange (1, 6) } });
    EXPECT_EQ (parameterValues (*processor), preset.controls);
    EXPECT_TRUE (added.deleteFile());
}
