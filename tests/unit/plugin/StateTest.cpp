// What the host stores with its project, and what comes back from it.

#include "PluginState.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

using velthorn::engine::AudioMidiHandler;
using velthorn::plugin::PluginParameterTable;
using velthorn::plugin::PluginState;
using velthorn::plugin::VelthornProcessor;

using namespace plugintest;

namespace
{
    using Table = PluginParameterTable;

    // Reads what the engine holds for each table entry in table order. The tests compare this
    // element by element with parameterValues, which goes by position.
    std::vector<float> engineValues (VelthornProcessor& processor)
    {
        std::vector<float> values;
        for (const auto& entry : Table::entries())
            values.push_back (Table::readEngine (processor.getEngine(), entry));
        return values;
    }

    // The host-side values by position, as engine values, not normalised ones.
    std::vector<float> parameterValues (VelthornProcessor& processor)
    {
        std::vector<float> values;
        for (int position = 0; position < Table::numParameters; ++position)
            values.push_back (processor.getHostParameters().engineValue (position));
        return values;
    }

    // What each position takes when a state leaves its id out; used as the base of the expected
    // values.
    std::vector<float> defaults (VelthornProcessor& processor)
    {
        std::vector<float> values;
        for (int position = 0; position < Table::numParameters; ++position)
            values.push_back (processor.getHostParameters().defaultValue (position));
        return values;
    }

    // A state document written by hand, wrapped as the host would store it.
    juce::MemoryBlock stateFrom (const juce::String& xmlText)
    {
        // parseXML gives null for text it cannot read; the block then stays empty, which is why
        // the readable cases assert a non-empty state.
        const auto xml = juce::parseXML (xmlText);
        juce::MemoryBlock block;
        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // A document wrapped as the framework wraps one (magic number, length,
    // text, a terminating zero), without parsing it first.
    juce::MemoryBlock wrapped (const std::string& text)
    {
        // Unlike stateFrom, this writes the bytes as given, so documents the parser would refuse,
        // or struggle with, still reach setStateInformation.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // The length written is the text's size, not counting the zero byte written after it.
        out.writeInt (static_cast<int> (text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    std::string repeated (const std::string& text, int times)
    {
        std::string result;
        // Reserved once: 200000 copies of "<a>" are 600000 bytes.
        result.reserve (text.size() * static_cast<size_t> (times));
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    }

    // Odd values: not round in decimal, tiny, on the range's ends.
    void setAwkwardValues (VelthornProcessor& processor, uint32_t seed)
    {
        // Seeded, so each seed gives the same values on every run.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int position = 0; position < Table::numParameters; ++position)
        {
            const auto& entry = Table::entries()[static_cast<size_t> (position)];
            float value = unit (rng);
            // The switch check comes last, so a switch at any position still gets exactly 0 or 1.
            if (position == 1) value = 1.0e-30f;
            if (position == 4) value = std::nextafter (1.0f, 0.0f);
            if (entry.isSwitch()) value = rng() % 2 == 0 ? 0.0f : 1.0f;
            setFromHost (processor, position, value);
        }
    }
}

TEST (PluginStateRoundTrip, AFreshInstanceGetsEveryValueBitForBit)
{
    for (uint32_t seed : { 1u, 2u, 3u, 4u })
    {
        auto source = makeProcessor (2, 2, 48000.0, 512);
        setAwkwardValues (*source, seed);

        juce::MemoryBlock state;
        // The source's state after every value has been set from the host.
        source->getStateInformation (state);

        auto restored = makeProcessor (2, 2, 48000.0, 512);
        // A separate instance that starts at its defaults, so every matching value must have come
        // from the state.
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_EQ (parameterValues (*restored), parameterValues (*source)) << seed;
        // The engine is checked as well as the host parameters: a restore must reach both.
        EXPECT_EQ (engineValues (*restored), parameterValues (*source)) << seed;

        // Both then sound the same from the first sample.
        const auto input = makeInput (2, 5000, seed);
        // Same input and block size for both; the first channel is compared.
        const auto a = run (*source, input, 2, { 512 });
        const auto b = run (*restored, input, 2, { 512 });
        EXPECT_TRUE (bitIdentical (a[0], b[0])) << seed;
    }
}

TEST (PluginStateRoundTrip, TheMasterSwitchIsStoredAsOnOrOffInEveryFormat)
{
    // Stored inverted as a bypass outside LV2, plain under LV2: the state
    // says "on" either way, so a project moves between formats.
    auto vst3Style = makeProcessor (2, 2, 48000.0, 64);
    // Engine value 0 turns the master switch off; outside LV2 the host-visible bypass then reads
    // 1, as the check on vst3Style shows.
    setFromHost (*vst3Style, Table::masterSwitchPosition, 0.0f);
    juce::MemoryBlock state;
    vst3Style->getStateInformation (state);

    auto lv2Style = makeProcessor (2, 2, 48000.0, 64, juce::AudioProcessor::wrapperType_LV2);
    lv2Style->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (lv2Style->getHostParameters().engineValue (Table::masterSwitchPosition), 0.0f);
    EXPECT_EQ (lv2Style->getEngine().snapshot().controls.mastOn, 0);
    EXPECT_EQ (parameterAt (*lv2Style, Table::masterSwitchPosition).getValue(), 0.0f);
    EXPECT_EQ (parameterAt (*vst3Style, Table::masterSwitchPosition).getValue(), 1.0f);

    // The stored document carries the current format version as its version attribute.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("version"), PluginState::formatVersion);
}

TEST (PluginStateRestore, DamagedOrForeignStatesLeaveTheValuesAlone)
{
    juce::MemoryBlock good;
    {
        auto source = makeProcessor (2, 2, 48000.0, 64);
        setAwkwardValues (*source, 7);
        source->getStateInformation (good);
    }

    std::mt19937 rng (5);
    // 300 pseudo-random bytes from seed 5, so the same garbage is used on every run.
    std::vector<char> garbage (300);
    for (auto& byte : garbage)
        byte = static_cast<char> (rng());

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    std::vector<Case> cases {
        { "empty", {} },
        { "garbage", juce::MemoryBlock (garbage.data(), garbage.size()) },
        { "plain text", juce::MemoryBlock ("hello", 5) },
        { "another program's root element", stateFrom ("<SomethingElse version=\"1\"><parameter id=\"mast\" value=\"1\"/></SomethingElse>") },
    };

    // Cut short anywhere: inside the header, inside the document, inside
    // its closing tag. (Only the terminating zero lost still leaves the whole
    // document, which is then read.)
    // Also right after the tenth complete parameter element.
    const auto* const bytes = static_cast<const char*> (good.getData());
    // Each search finds the next "/>" and steps past its two characters, so after ten rounds
    // position sits just past the tenth self-closing element.
    const auto* position = bytes;
    for (int found = 0; found < 10; ++found)
        position = std::search (position, bytes + good.getSize(), "/>", "/>" + 2) + 2;
    const auto afterTenthParameter = static_cast<size_t> (position - bytes);

    // Given the two 4-byte integers wrapped() writes before the text, lengths 1 and 7 cut inside
    // them and 9 keeps a single byte of text. getSize() - 2 drops the last '>' as well as the
    // trailing zero.
    for (size_t length : { size_t { 1 }, size_t { 7 }, size_t { 9 }, good.getSize() / 2, good.getSize() - 2, afterTenthParameter })
        cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), length) });

    // Documents that would overwhelm the framework's XML parser, which
    // recurses once per nesting level and expands the entities a document
    // type declares, and documents beyond what a state can need; each
    // holds a value the reader would otherwise take.
    const std::string open = "<VelthornState version=\"1\"><parameter id=\"mast\" value=\"0.125\"/>";
    const std::string close = "</VelthornState>";
    // 200000 levels are 600000 bytes of opening tags and 800000 of closing ones.
    cases.push_back ({ "nested 200,000 deep", wrapped (open + repeated ("<a>", 200000) + repeated ("</a>", 200000) + close) });
    cases.push_back ({ "nested 100,000 deep, within the size a state may have",
                       wrapped (open + repeated ("<a>", 100000) + repeated ("</a>", 100000) + close) });
    // 0xC0 0xBC is a '<' in an overlong UTF-8 form, which the framework's
    // decoder reads as a plain '<'.
    cases.push_back ({ "nested 100,000 deep in overlong UTF-8",
                       wrapped (open + repeated ("\xC0\xBC" "a>", 100000) + repeated ("\xC0\xBC/a>", 100000) + close) });
    // The mast value is an entity reference, so reading it needs the document type's entity to be
    // expanded.
    cases.push_back ({ "an entity that expands into itself",
                       wrapped ("<!DOCTYPE VelthornState [<!ENTITY a \"&xa;\">]>"
                                "<VelthornState version=\"1\"><parameter id=\"mast\" value=\"&a;\"/></VelthornState>") });
    // 2 << 20 is 2097152 'x' characters inside one attribute.
    cases.push_back ({ "two megabytes", wrapped (open + "<padding text=\"" + std::string (2 << 20, 'x') + "\"/>" + close) });
    // 100000 sibling elements of four bytes each, 400000 bytes, none of them nested.
    cases.push_back ({ "a hundred thousand elements", wrapped (open + repeated ("<a/>", 100000) + close) });

    // Only the terminating zero lost: the document is whole and is read.
    {
        auto processor = makeProcessor (2, 2, 48000.0, 64);
        // One byte short of the whole block: only the terminating zero is gone.
        processor->setStateInformation (good.getData(), static_cast<int> (good.getSize() - 1));
        auto source = makeProcessor (2, 2, 48000.0, 64);
        source->setStateInformation (good.getData(), static_cast<int> (good.getSize()));
        EXPECT_EQ (parameterValues (*processor), parameterValues (*source));
        // Checked against the defaults too, so that an equal but unread result could not pass.
        EXPECT_NE (parameterValues (*processor), defaults (*processor));
    }

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (2, 2, 48000.0, 64);
        // Values from seed 11, pushed into the engine by one processed block, form the baseline
        // each case must leave untouched.
        setAwkwardValues (*processor, 11);
        run (*processor, makeInput (2, 64, 1), 2, { 64 });   // the engine takes them
        const auto before = parameterValues (*processor);
        ASSERT_EQ (engineValues (*processor), before);

        // Each case must change neither the host parameters nor the engine.
        processor->setStateInformation (c.data.getData(), static_cast<int> (c.data.getSize()));

        EXPECT_EQ (parameterValues (*processor), before) << c.name << " (" << c.data.getSize() << " bytes)";
        EXPECT_EQ (engineValues (*processor), before) << c.name;
    }

    // A null pointer with a size, as a confused host might pass.
    auto processor = makeProcessor (2, 2, 48000.0, 64);
    const auto before = parameterValues (*processor);
    // A null pointer with a non-zero size must leave the values as they were.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (parameterValues (*processor), before);
}

TEST (PluginStateRestore, ReadableStatesAreCompletedClampedAndFiltered)
{
    using Values = std::map<std::string, float>;

    struct Case
    {
        const char* name;
        const char* xml;
        Values expected;   // ids not listed take their defaults
    };

    // Unknown ids such as reverbMix, parameters nested inside other elements and unknown
    // attributes are passed over; only top-level parameter elements with known ids count.
    // Out-of-range values land on the range ends; for switches, 7 gives 1 while 0.7 and -1 give 0.
    // Every unreadable value, a missing value and a missing id leave the default.
    const Case cases[] {
        { "a newer version with fields this one does not know",
          "<VelthornState version=\"7\" colour=\"red\">"
          "<parameter id=\"mast\" value=\"0.25\" curve=\"log\"/>"
          "<parameter id=\"reverbMix\" value=\"0.5\"/>"
          "<preset name=\"x\"><parameter id=\"delTme\" value=\"0.9\"/></preset>"
          "<parameter id=\"wahOn\" value=\"1\"/></VelthornState>",
          { { "mast", 0.25f }, { "wahOn", 1.0f } } },
        { "only some values",
          "<VelthornState version=\"1\"><parameter id=\"ampLo\" value=\"0.125\"/></VelthornState>",
          { { "ampLo", 0.125f } } },
        { "no values at all", "<VelthornState version=\"1\"/>", {} },
        { "no version", "<VelthornState><parameter id=\"delAm\" value=\"0.75\"/></VelthornState>", { { "delAm", 0.75f } } },
        { "out of range",
          "<VelthornState version=\"1\"><parameter id=\"mast\" value=\"2.5\"/><parameter id=\"ampHi\" value=\"-3\"/>"
          "<parameter id=\"delOn\" value=\"7\"/><parameter id=\"ampOn\" value=\"0.7\"/>"
          "<parameter id=\"wahOn\" value=\"-1\"/></VelthornState>",
          { { "mast", 1.0f }, { "ampHi", 0.0f }, { "delOn", 1.0f }, { "ampOn", 0.0f }, { "wahOn", 0.0f } } },
        { "not numbers",
          "<VelthornState version=\"1\"><parameter id=\"mast\" value=\"loud\"/><parameter id=\"ampHi\" value=\"nan\"/>"
          "<parameter id=\"ampMid\" value=\"1e999\"/><parameter id=\"ampLo\" value=\"\"/><parameter id=\"delTme\"/>"
          "<parameter id=\"wahRes\" value=\"0.5x\"/><parameter value=\"0.1\"/></VelthornState>",
          {} },
        { "a newer version with many elements this one does not know",
          "<VelthornState version=\"9\">"
          "<preset name=\"a\"><b><c><d><e><f><g><h/></g></f></e></d></c></b></preset>"
          "<parameter id=\"delAm\" value=\"0.25\"/>"
          "<x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"
          "<x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"
          "<x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"
          "<x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"
          "<x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"
          "<!-- a comment --><parameter id=\"ampLo\" value=\"0.75\"/></VelthornState>",
          { { "delAm", 0.25f }, { "ampLo", 0.75f } } },
        { "the same id twice: the last one counts",
          "<VelthornState version=\"1\"><parameter id=\"distFreq\" value=\"0.1\"/><parameter id=\"distFreq\" value=\"0.2\"/></VelthornState>",
          { { "distFreq", 0.2f } } },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (2, 2, 48000.0, 64);
        // Awkward values first, so ids a state leaves out must visibly return to their defaults
        // rather than keep what was there.
        setAwkwardValues (*processor, 13);

        const auto state = stateFrom (c.xml);
        ASSERT_GT (state.getSize(), 0u) << c.name;
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        // Start from the defaults and overwrite only the listed ids at their table positions.
        auto expected = defaults (*processor);
        for (const auto& [id, value] : c.expected)
            expected[static_cast<size_t> (Table::positionForId (id.c_str()))] = value;

        EXPECT_EQ (parameterValues (*processor), expected) << c.name;
        EXPECT_EQ (engineValues (*processor), expected) << c.name;
    }
}

namespace
{
    // The same helper as in the quality tests, defined here for this file's own use.
    void setQuality (VelthornProcessor& processor, int factor)
    {
        auto& quality = processor.getQualityParameter();
        quality.setValueNotifyingHost (quality.normalisedFor (factor));
    }
}

// A project saved at 4x opens at 4x: the parameter, the latency the host is
// told at once, and the sound.
TEST (PluginStateQuality, AProjectSavedAtAFactorOpensAtIt)
{
    for (const int factor : { 1, 2, 4, 8 })
    {
        auto source = makeProcessor (2, 2, 48000.0, 256);
        setAwkwardValues (*source, 3);
        setQuality (*source, factor);

        juce::MemoryBlock state;
        source->getStateInformation (state);

        auto restored = makeProcessor (2, 2, 48000.0, 256);
        // The restored instance starts at a different factor (2 when saving 8, otherwise 8), so
        // the state has to change it.
        setQuality (*restored, factor == 8 ? 2 : 8);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_EQ (restored->getQualityParameter().getFactor(), factor);
        // Checked straight after the restore, with no message loop run, so the latency must
        // already be reported.
        EXPECT_EQ (restored->getLatencySamples(), AudioMidiHandler::latencyForOversampling (factor));
        EXPECT_EQ (parameterValues (*restored), parameterValues (*source));

        // A fresh instance given the same values directly sounds the same.
        auto direct = makeProcessor (2, 2, 48000.0, 256);
        // The direct instance gets the source's values through the host path, with no state
        // involved.
        for (int position = 0; position < Table::numParameters; ++position)
            setFromHost (*direct, position, source->getHostParameters().engineValue (position));
        setQuality (*direct, factor);

        const auto input = makeInput (2, 4000, 9);
        const auto expected = run (*direct, input, 2, { 256 });
        const auto got = run (*restored, input, 2, { 256 });
        // Equal sound shows the restore reached the engine and not only the parameters.
        EXPECT_TRUE (bitIdentical (expected[0], got[0])) << factor;
    }
}

// A project from before the quality existed, or one whose quality is
// damaged, opens at 1x; one that is not a Velthorn state changes nothing.
TEST (PluginStateQuality, AStateWithoutAUsableQualityOpensAt1x)
{
    struct Case
    {
        const char* name;
        const char* qualityElement;   // inserted into a readable state
        int expected;
    };

    // "2.0" reads as 2; 3 and 16 are numbers but not factors, so like unreadable values they give
    // 1x.
    const Case cases[] {
        { "none: an older project", "", 1 },
        { "8", "<parameter id=\"quality\" value=\"8\"/>", 8 },
        { "2.0", "<parameter id=\"quality\" value=\"2.0\"/>", 2 },
        { "3", "<parameter id=\"quality\" value=\"3\"/>", 1 },
        { "16", "<parameter id=\"quality\" value=\"16\"/>", 1 },
        { "loud", "<parameter id=\"quality\" value=\"loud\"/>", 1 },
        { "nan", "<parameter id=\"quality\" value=\"nan\"/>", 1 },
        { "no value", "<parameter id=\"quality\"/>", 1 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (2, 2, 48000.0, 64);
        // Set to 4 first, so a result of 1 shows the state reset the quality rather than leaving
        // it.
        setQuality (*processor, 4);

        // Each state also sets mast to 0.25, to show the rest of the document is read whatever the
        // quality element holds.
        const auto state = stateFrom (juce::String ("<VelthornState version=\"1\"><parameter id=\"mast\" value=\"0.25\"/>")
                                      + c.qualityElement + "</VelthornState>");
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_EQ (processor->getQualityParameter().getFactor(), c.expected) << c.name;
        EXPECT_EQ (processor->getHostParameters().engineValue (Table::positionForId ("mast")), 0.25f) << c.name;
        EXPECT_EQ (processor->getLatencySamples(), AudioMidiHandler::latencyForOversampling (c.expected)) << c.name;
    }

    auto processor = makeProcessor (2, 2, 48000.0, 64);
    setQuality (*processor, 4);
    // A foreign root element leaves the quality at 4, even though it holds a valid quality
    // element.
    const auto foreign = stateFrom ("<SomethingElse><parameter id=\"quality\" value=\"8\"/></SomethingElse>");
    processor->setStateInformation (foreign.getData(), static_cast<int> (foreign.getSize()));
    EXPECT_EQ (processor->getQualityParameter().getFactor(), 4);
}

// The quality is one more parameter element, which a reader that does not
// know it passes over: the 17 values read as before.
TEST (PluginStateQuality, TheValuesReadTheSameWithTheQualityInTheState)
{
    // Switches alternate 0 and 1 by index, and the others are 0.01 * i: index 3, if it is not a
    // switch, gives 0.03.
    PluginState::Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Table::entries()[i].isSwitch() ? static_cast<float> (i % 2) : 0.01f * static_cast<float> (i);

    // Written with factor 8; the check below shows the quality becomes one more parameter element.
    const auto withQuality = PluginState::write (values, 8);
    const auto read = PluginState::read (withQuality.getData(), static_cast<int> (withQuality.getSize()), {});
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, values);
    EXPECT_EQ (PluginState::readOversampling (withQuality.getData(), static_cast<int> (withQuality.getSize())), 8);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (withQuality.getData(), static_cast<int> (withQuality.getSize()));
    ASSERT_NE (xml, nullptr);
    // The exact text form of the element, which a reader that only looks for known ids passes
    // over.
    EXPECT_NE (xml->toString().indexOf ("<parameter id=\"quality\" value=\"8\"/>"), -1) << xml->toString();
}

// The window's zoom is kept with the project: written exactly, read back by a
// fresh instance, and passed over by the readers of everything else.
TEST (PluginStateZoom, TheZoomIsStoredAndReadBack)
{
    // 1.375 lies between the usual steps, to show the zoom is stored exactly and not rounded.
    for (const auto zoom : { 0.75f, 1.0f, 1.25f, 1.5f, 1.375f, 2.0f })
    {
        auto source = makeProcessor (2, 2, 48000.0, 64);
        setAwkwardValues (*source, 5);
        setQuality (*source, 2);
        source->setZoom (zoom);

        juce::MemoryBlock state;
        source->getStateInformation (state);
        // readZoom reads the zoom alone from the bytes, without a processor.
        EXPECT_EQ (PluginState::readZoom (state.getData(), static_cast<int> (state.getSize())), zoom);

        auto restored = makeProcessor (2, 2, 48000.0, 64);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored->getZoom(), zoom);
        EXPECT_EQ (parameterValues (*restored), parameterValues (*source)) << zoom;
        EXPECT_EQ (restored->getQualityParameter().getFactor(), 2) << zoom;

        // The zoom is the window's alone: the sound is the same at any.
        auto atStandardZoom = makeProcessor (2, 2, 48000.0, 64);
        atStandardZoom->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        atStandardZoom->setZoom (1.0f);
        const auto input = makeInput (2, 2000, 4);
        EXPECT_TRUE (bitIdentical (run (*atStandardZoom, input, 2, { 64 })[0], run (*restored, input, 2, { 64 })[0])) << zoom;
    }

    // Switches take (i + 1) % 2, the opposite pattern to the previous test's.
    PluginState::Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Table::entries()[i].isSwitch() ? static_cast<float> ((i + 1) % 2) : 0.02f * static_cast<float> (i);

    // Written with oversampling 4, program 3 and zoom 1.5, each then read back by its own reader
    // from the same bytes.
    const auto written = PluginState::write (values, 4, 3, 1.5f);
    const auto size = static_cast<int> (written.getSize());
    EXPECT_EQ (PluginState::read (written.getData(), size, {}), values);
    EXPECT_EQ (PluginState::readOversampling (written.getData(), size), 4);
    EXPECT_EQ (PluginState::readProgram (written.getData(), size, 6, 5), 3);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (written.getData(), size);
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->toString().indexOf ("<parameter id=\"zoom\" value=\"1.5\"/>"), -1) << xml->toString();
}

// A project from before the zoom existed, or one whose zoom is damaged, opens
// at 100 %; one beyond the limits at the nearer limit; one that is not a
// Velthorn state changes nothing. The zoom is no host parameter.
TEST (PluginStateZoom, AStateWithoutAUsableZoomOpensAt100Percent)
{
    struct Case
    {
        const char* name;
        const char* zoomElement;   // inserted into a readable state
        float expected;
    };

    // Finite values are clamped to the range 0.75 to 2.0 (1e300 gives 2.0); values between the
    // menu's steps, and surrounding spaces, are accepted. Text, "150 %", nan, inf, an empty value
    // and a missing value give 1.0.
    const Case cases[] {
        { "none: an older project", "", 1.0f },
        { "1.5", "<parameter id=\"zoom\" value=\"1.5\"/>", 1.5f },
        { "2 with spaces", "<parameter id=\"zoom\" value=\" 2 \"/>", 2.0f },
        { "1.1: between the menu's steps", "<parameter id=\"zoom\" value=\"1.1\"/>", 1.1f },
        { "0.5: below the smallest", "<parameter id=\"zoom\" value=\"0.5\"/>", 0.75f },
        { "-3", "<parameter id=\"zoom\" value=\"-3\"/>", 0.75f },
        { "3: above the largest", "<parameter id=\"zoom\" value=\"3\"/>", 2.0f },
        { "1e300", "<parameter id=\"zoom\" value=\"1e300\"/>", 2.0f },
        { "big", "<parameter id=\"zoom\" value=\"big\"/>", 1.0f },
        { "150 %", "<parameter id=\"zoom\" value=\"150 %\"/>", 1.0f },
        { "nan", "<parameter id=\"zoom\" value=\"nan\"/>", 1.0f },
        { "inf", "<parameter id=\"zoom\" value=\"inf\"/>", 1.0f },
        { "empty", "<parameter id=\"zoom\" value=\"\"/>", 1.0f },
        { "no value", "<parameter id=\"zoom\"/>", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = stateFrom (juce::String ("<VelthornState version=\"1\"><parameter id=\"mast\" value=\"0.25\"/>")
                                      + c.zoomElement + "</VelthornState>");
        EXPECT_EQ (PluginState::readZoom (state.getData(), static_cast<int> (state.getSize())), c.expected);

        auto processor = makeProcessor (2, 2, 48000.0, 64);
        // Zoom set to 1.25 before the restore, so each expected result shows the state set it.
        processor->setZoom (1.25f);
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_EQ (processor->getZoom(), c.expected);
        EXPECT_EQ (processor->getHostParameters().engineValue (Table::positionForId ("mast")), 0.25f);
    }

    const auto foreign = stateFrom ("<SomethingElse><parameter id=\"zoom\" value=\"2\"/></SomethingElse>");
    // A foreign document or plain text gives no zoom at all, unlike a readable state without a
    // zoom element, which gives 1.0.
    EXPECT_EQ (PluginState::readZoom (foreign.getData(), static_cast<int> (foreign.getSize())), std::nullopt);
    EXPECT_EQ (PluginState::readZoom ("not a state", 11), std::nullopt);

    auto processor = makeProcessor (2, 2, 48000.0, 64);
    processor->setZoom (1.25f);
    processor->setStateInformation (foreign.getData(), static_cast<int> (foreign.getSize()));
    EXPECT_EQ (processor->getZoom(), 1.25f);

    // Not a parameter a host could automate or show.
    for (auto* parameter : processor->getParameters())
        EXPECT_NE (parameter->getName (64).toLowerCase(), "zoom");
}
