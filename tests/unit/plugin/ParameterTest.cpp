// The host parameters: identifiers, defaults, the texts a host shows and the
// bypass.

#include "ParameterTable.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using velthorn::plugin::PluginParameterTable;
using velthorn::plugin::VelthornProcessor;
using velthorn::render::ParameterTable;

using namespace plugintest;

namespace
{
    using Table = PluginParameterTable;

    // The app's starting values, as its panel shows them on first start.
    struct Expected
    {
        const char* id;
        // The value as the engine stores it, which the host parameters report as engineValue.
        float defaultValue;
        bool isSwitch;
    };

    // There are 17 entries, each looked up by id, so their order here does not matter. Only ampOn
    // and mastOn start switched on.
    constexpr Expected appDefaults[] = {
        { "delTme", 0.5f, false }, { "delAm", 0.5f, false }, { "delOn", 0.0f, true },
        { "wahFreq", 1.0f, false }, { "wahRes", 0.3f, false }, { "wahGain", 0.7f, false }, { "wahOn", 0.0f, true },
        { "distGain", 0.6f, false }, { "distFreq", 0.4f, false }, { "distOn", 0.0f, true },
        { "ampDrv", 0.7f, false }, { "ampLo", 0.5f, false }, { "ampMid", 0.5f, false }, { "ampHi", 0.5f, false },
        { "ampOn", 1.0f, true }, { "mast", 0.6f, false }, { "mastOn", 1.0f, true },
    };
}

class PluginParameters : public ::testing::Test
{
protected:
    // Each test gets a fresh processor with two inputs and two outputs at 48 kHz and 512 samples.
    std::unique_ptr<VelthornProcessor> processor = makeProcessor (2, 2, 48000.0, 512);
};

TEST_F (PluginParameters, IdentifiersAreTheRenderersNamesWithTheSameEngineIndices)
{
    // The renderer's parameters, then the Quality (see QualityTest).
    const auto& params = processor->getParameters();
    // The renderer's entries plus exactly one more, the Quality parameter, which comes last. Any
    // extra parameter makes the count fail.
    ASSERT_EQ (params.size(), static_cast<int> (ParameterTable::entries().size()) + 1);
    EXPECT_EQ (params.getLast(), &processor->getQualityParameter());

    for (const auto& entry : ParameterTable::entries())
    {
        // The host position is found by name, so the host order may differ from the renderer's.
        // engineIndex links each position back to the renderer's index.
        const auto position = Table::positionForId (entry.name);
        ASSERT_GE (position, 0) << entry.name;

        // This is the parameter class that carries the ID a host stores in automation and
        // projects.
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[position]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (entry.name));
        EXPECT_EQ (Table::entries()[static_cast<size_t> (position)].engineIndex, entry.index) << entry.name;
        // A renderer entry of onOff kind must be a switch in the plugin table, and no other kind
        // may be.
        EXPECT_EQ (Table::entries()[static_cast<size_t> (position)].isSwitch(),
                   entry.kind == ParameterTable::Kind::onOff) << entry.name;
    }
}

TEST_F (PluginParameters, DefaultsAreTheAppsAndReachTheEngine)
{
    auto& engine = processor->getEngine();

    for (const auto& expected : appDefaults)
    {
        const auto position = Table::positionForId (expected.id);
        ASSERT_GE (position, 0) << expected.id;
        const auto& entry = Table::entries()[static_cast<size_t> (position)];
        auto& parameter = parameterAt (*processor, position);

        // The default must agree in four places: the table's default, the host's engine value, the
        // engine itself read through readEngine, and the host parameter's normalised default.
        EXPECT_EQ (processor->getHostParameters().defaultValue (position), expected.defaultValue) << expected.id;
        EXPECT_EQ (processor->getHostParameters().engineValue (position), expected.defaultValue) << expected.id;
        EXPECT_EQ (Table::readEngine (engine, entry), expected.defaultValue) << expected.id;
        EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue()) << expected.id;
        EXPECT_EQ (parameter.isBoolean(), expected.isSwitch) << expected.id;
    }
}

TEST_F (PluginParameters, EveryValueShowsAsAMusicianReadsIt)
{
    struct Case
    {
        const char* id;
        float value;   // as the engine stores it
        const char* text;
    };

    // Each row pairs an engine value with its display text. The mast rows fit dB = 100 × value −
    // 60, so 0.55 gives −5.0 dB. The wahFreq rows fit 150 + 1000 × value, so 0.35 gives 500 Hz.
    const Case cases[] = {
        { "delTme", 0.29f, "290 ms" }, { "delTme", 1.0f, "1000 ms" }, { "delTme", 0.0f, "0 ms" },
        { "delAm", 0.5f, "50 %" }, { "delAm", 1.0f, "100 %" },
        { "wahFreq", 1.0f, "1150 Hz" }, { "wahFreq", 0.0f, "150 Hz" }, { "wahFreq", 0.35f, "500 Hz" },
        { "wahRes", 0.3f, "0.30" },
        { "wahGain", 0.7f, "+16.0 dB" }, { "wahGain", 0.0f, "-40.0 dB" }, { "wahGain", 0.5f, "0.0 dB" },
        { "distGain", 0.6f, "+48.0 dB" }, { "distGain", 0.0f, "0.0 dB" },
        { "distFreq", 0.4f, "900 Hz" }, { "distFreq", 1.0f, "1800 Hz" },
        { "ampDrv", 0.7f, "+28.0 dB" },
        { "ampLo", 0.0f, "-20.0 dB" }, { "ampMid", 0.5f, "0.0 dB" }, { "ampHi", 1.0f, "+20.0 dB" },
        { "mast", 0.6f, "0.0 dB" }, { "mast", 1.0f, "+40.0 dB" }, { "mast", 0.0f, "-60.0 dB" }, { "mast", 0.55f, "-5.0 dB" },
        { "delOn", 1.0f, "On" }, { "delOn", 0.0f, "Off" }, { "mastOn", 1.0f, "On" }, { "mastOn", 0.0f, "Off" },
    };

    for (const auto& c : cases)
    {
        const auto position = Table::positionForId (c.id);
        ASSERT_GE (position, 0) << c.id;
        auto& parameter = parameterAt (*processor, position);
        // getText is given the normalised 0..1 value that a host would pass, converted from the
        // engine value.
        const auto normalised = processor->getHostParameters().normalisedFor (position, c.value);

        EXPECT_EQ (parameter.getText (normalised, 64), juce::String (c.text)) << c.id << " at " << c.value;

        // And back: the text a user types gives the value again.
        EXPECT_NEAR (parameter.getValueForText (c.text), normalised, 1.0e-6f) << c.id << " from " << c.text;
    }
}

TEST_F (PluginParameters, TypedValuesOutsideTheRangeAreClamped)
{
    auto& mast = parameterAt (*processor, Table::positionForId ("mast"));
    // Text above the range is clamped to 1, and text below it to 0.
    EXPECT_EQ (mast.getValueForText ("+99 dB"), 1.0f);
    EXPECT_EQ (mast.getValueForText ("-200 dB"), 0.0f);
    // Text that cannot be parsed gives the same value as "0".
    EXPECT_EQ (mast.getValueForText ("loud"), mast.getValueForText ("0"));

    auto& time = parameterAt (*processor, Table::positionForId ("delTme"));
    // 5000 ms lies beyond the 1000 ms top, so it gives 1.
    EXPECT_EQ (time.getValueForText ("5000 ms"), 1.0f);
}

TEST_F (PluginParameters, HostAutomationReachesTheEngineAtTheNextBlock)
{
    auto& engine = processor->getEngine();
    const auto input = makeInput (2, 64, 3);

    for (int position = 0; position < Table::numParameters; ++position)
    {
        const auto& entry = Table::entries()[static_cast<size_t> (position)];
        // Switches are flipped from their current value so that each one really changes.
        // Continuous parameters go to 0.123.
        const float target = entry.isSwitch() ? 1.0f - processor->getHostParameters().engineValue (position) : 0.123f;

        setFromHost (*processor, position, target);
        // One 64-sample block is enough for the engine to take up the value.
        run (*processor, input, 2, { 64 });

        EXPECT_EQ (Table::readEngine (engine, entry), target) << entry.id;
    }
}

TEST (PluginBypass, TheMasterSwitchIsTheBypassAndPassesTheSummedInput)
{
    struct Case
    {
        int inputs, outputs;
    };

    // All four mono and stereo combinations of input and output.
    for (const auto& c : { Case { 1, 1 }, Case { 1, 2 }, Case { 2, 1 }, Case { 2, 2 } })
    {
        auto processor = makeProcessor (c.inputs, c.outputs, 44100.0, 256);
        ASSERT_NE (processor, nullptr);

        // Everything on and loud, so a processed sample cannot pass for the sum.
        for (const char* id : { "wahOn", "distOn", "delOn", "ampOn" })
            setFromHost (*processor, Table::positionForId (id), 1.0f);
        setFromHost (*processor, Table::positionForId ("mast"), 1.0f);

        auto* bypass = processor->getBypassParameter();
        // With the default wrapper, the host's bypass parameter is the master switch itself.
        ASSERT_EQ (bypass, &parameterAt (*processor, Table::masterSwitchPosition));

        // A host's bypass button: 1 means bypassed.
        bypass->setValueNotifyingHost (1.0f);
        // The bypassed value 1 reads "Off", the inverse of the master switch's On.
        EXPECT_EQ (bypass->getText (1.0f, 16), "Off");

        const auto input = makeInput (c.inputs, 2000, 5);
        const auto output = run (*processor, input, c.outputs, { 256 });

        for (int i = 0; i < 2000; ++i)
        {
            // Each output channel must carry the sum of all the input channels, exactly. A mono
            // input passes through as it is, and stereo into mono becomes left plus right.
            float sum = 0.0f;
            for (const auto& channel : input)
                sum = sum + channel[static_cast<size_t> (i)];

            for (int o = 0; o < c.outputs; ++o)
                ASSERT_EQ (output[static_cast<size_t> (o)][static_cast<size_t> (i)], sum)
                    << c.inputs << " in, " << c.outputs << " out, output " << o << " sample " << i;
        }

        // The bypass reached the engine as the master switch off.
        EXPECT_EQ (processor->getEngine().snapshot().controls.mastOn, 0);
    }
}

TEST (PluginBypass, UnderLv2TheHostsEnabledPortBypassesAndTheSwitchStaysAPlainParameter)
{
    auto processor = makeProcessor (2, 2, 48000.0, 128, juce::AudioProcessor::wrapperType_LV2);
    ASSERT_NE (processor, nullptr);

    // The LV2 wrapper would rewrite a bypass parameter from its "enabled"
    // port on every block, undoing MIDI and automation of the switch.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    auto& master = parameterAt (*processor, Table::masterSwitchPosition);
    EXPECT_EQ (master.getValue(), 1.0f);
    // Unlike the bypass, the switch is not inverted here: 1 means on.
    EXPECT_EQ (master.convertFrom0to1 (master.getValue()), 1.0f);
    EXPECT_EQ (master.getText (1.0f, 16), "On");

    setFromHost (*processor, Table::positionForId ("distOn"), 1.0f);
    const auto input = makeInput (2, 1000, 8);

    // The host's bypass: the summed input, while the controls stay as set.
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.copyFrom (0, 0, input[0].data(), 1000);
    buffer.copyFrom (1, 0, input[1].data(), 1000);
    juce::MidiBuffer midi;
    // Controller 7 with value 0 at sample 10. The final check shows it sets ampDrv to 0 even while
    // bypassed.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 10);
    processor->processBlockBypassed (buffer, midi);

    for (int i = 0; i < 1000; ++i)
    {
        const float sum = input[0][static_cast<size_t> (i)] + input[1][static_cast<size_t> (i)];
        ASSERT_EQ (buffer.getSample (0, i), sum) << i;
        ASSERT_EQ (buffer.getSample (1, i), sum) << i;
    }

    // The host's bypass leaves the switches as they were set.
    EXPECT_EQ (processor->getEngine().snapshot().controls.mastOn, 1);
    EXPECT_EQ (processor->getEngine().snapshot().controls.distOn, 1);
    EXPECT_EQ (processor->getEngine().snapshot().controls.ampDrv, 0.0f);   // MIDI still applies
}

TEST (PluginBuses, OnlyMonoOrStereoInAndOut)
{
    // A default-constructed processor, with no layout chosen.
    VelthornProcessor processor;
    const auto sets = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                        juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() };

    for (const auto& in : sets)
    {
        for (const auto& out : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);

            // Supported only when both the input and the output are mono or stereo. A disabled or
            // 5.1 bus on either side is rejected.
            const bool expected = (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo())
                               && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), expected)
                << in.getDescription() << " to " << out.getDescription();
        }
    }

    // The processor reports no latency to the host.
    EXPECT_EQ (processor.getLatencySamples(), 0);
}
