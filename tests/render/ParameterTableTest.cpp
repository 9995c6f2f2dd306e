/*
 * Checks the render tool's parameter table against the engine it drives. A hand-written map from
 * each engine control member's name to a reader serves as the reference. Each table entry's name
 * and index are matched against that map, and each index is written through setParameter to show
 * it changes the member of that name and no other. Further tests pin which entries are on/off
 * switches, show that find matches names exactly, and cover how isAllowed judges values of each
 * kind through a parameterised table.
 */
#include "ParameterTable.h"

#include "AudioMidiHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

using velthorn::engine::AudioMidiHandler;
using velthorn::render::ParameterTable;

namespace
{
    // Every member of the engine's parameter block, by its own name, read as
    // a float. Written out here rather than taken from the table under test.
    const std::map<std::string, std::function<float (const AudioMidiHandler&)>>& engineMembers()
    {
        // Built on the first call and kept for the rest of the process. Every reader goes through
        // snapshot().controls. Switch members are cast so that each reader returns a float, which
        // can be compared directly with the float given to setParameter.
        static const std::map<std::string, std::function<float (const AudioMidiHandler&)>> members {
            { "delTme",   [] (const AudioMidiHandler& e) { return e.snapshot().controls.delTme; } },
            { "delAm",    [] (const AudioMidiHandler& e) { return e.snapshot().controls.delAm; } },
            { "delOn",    [] (const AudioMidiHandler& e) { return static_cast<float> (e.snapshot().controls.delOn); } },
            { "wahFreq",  [] (const AudioMidiHandler& e) { return e.snapshot().controls.wahFreq; } },
            { "wahRes",   [] (const AudioMidiHandler& e) { return e.snapshot().controls.wahRes; } },
            { "wahGain",  [] (const AudioMidiHandler& e) { return e.snapshot().controls.wahGain; } },
            { "wahOn",    [] (const AudioMidiHandler& e) { return static_cast<float> (e.snapshot().controls.wahOn); } },
            { "distGain", [] (const AudioMidiHandler& e) { return e.snapshot().controls.distGain; } },
            { "distFreq", [] (const AudioMidiHandler& e) { return e.snapshot().controls.distFreq; } },
            { "distOn",   [] (const AudioMidiHandler& e) { return static_cast<float> (e.snapshot().controls.distOn); } },
            { "ampDrv",   [] (const AudioMidiHandler& e) { return e.snapshot().controls.ampDrv; } },
            { "ampLo",    [] (const AudioMidiHandler& e) { return e.snapshot().controls.ampLo; } },
            { "ampMid",   [] (const AudioMidiHandler& e) { return e.snapshot().controls.ampMid; } },
            { "ampHi",    [] (const AudioMidiHandler& e) { return e.snapshot().controls.ampHi; } },
            { "ampOn",    [] (const AudioMidiHandler& e) { return static_cast<float> (e.snapshot().controls.ampOn); } },
            { "mast",     [] (const AudioMidiHandler& e) { return e.snapshot().controls.mast; } },
            { "mastOn",   [] (const AudioMidiHandler& e) { return static_cast<float> (e.snapshot().controls.mastOn); } },
        };

        return members;
    }

    TEST (ParameterTable, NamesEveryEngineParameterOnceAndNothingElse)
    {
        std::set<std::string> names;
        std::set<int> indices;

        for (const auto& entry : ParameterTable::entries())
        {
            // insert's second member is false when the name was already there, so a name or index
            // listed twice fails here and prints the repeated value.
            EXPECT_TRUE (names.insert (entry.name).second) << entry.name;
            EXPECT_TRUE (indices.insert (entry.index).second) << entry.index;
            // A table name that is not an engine member fails here. Together with the size check
            // below, this makes the table and the member map hold exactly the same set of names.
            EXPECT_EQ (engineMembers().count (entry.name), 1u) << entry.name;
        }

        // Equal sizes plus unique names that are all members means no engine member is left out of
        // the table.
        EXPECT_EQ (names.size(), engineMembers().size());
        EXPECT_EQ (indices.count (16), 0u);
    }

    TEST (ParameterTable, EachIndexWritesTheMemberOfThatNameAndNoOther)
    {
        for (const auto& entry : ParameterTable::entries())
        {
            // A fresh engine for each entry, so a value written for an earlier entry cannot show
            // up here as a change to another member.
            AudioMidiHandler engine;
            std::map<std::string, float> before;

            for (const auto& [name, read] : engineMembers())
                before[name] = read (engine);

            // A value no member starts with: 1 turns a switch on, or off
            // when it starts on, so use 0 for those.
            const bool isSwitch = entry.kind == ParameterTable::Kind::onOff;
            // A switch that starts at 0.0 is written 1.0, and one that starts at 1.0 is written
            // 0.0. Any other member gets 0.123. EXPECT_EQ below compares floats exactly, so the
            // stored value must equal the written one.
            const float value = isSwitch ? (before[entry.name] == 0.0f ? 1.0f : 0.0f) : 0.123f;
            engine.setParameter (entry.index, value);

            for (const auto& [name, read] : engineMembers())
            {
                // Only the named member may differ from its reading before the write. Every other
                // member must read back unchanged, which catches an index that writes two members.
                if (name == entry.name)
                    EXPECT_EQ (read (engine), value) << name;
                else
                    EXPECT_EQ (read (engine), before[name]) << entry.name << " also changed " << name;
            }
        }
    }

    TEST (ParameterTable, SwitchesAreTheOnesStoredAsIntegers)
    {
        const std::set<std::string> switches { "delOn", "wahOn", "distOn", "ampOn", "mastOn" };

        // Fails both ways: a listed switch not marked onOff, or an onOff entry whose name is not
        // one of the five.
        for (const auto& entry : ParameterTable::entries())
            EXPECT_EQ (entry.kind == ParameterTable::Kind::onOff, switches.count (entry.name) == 1) << entry.name;
    }

    TEST (ParameterTable, FindIsExactAndCaseSensitive)
    {
        ASSERT_NE (ParameterTable::find ("distGain"), nullptr);
        // Pins one concrete name-to-index pair; the same index is what the second test passes to
        // setParameter.
        EXPECT_EQ (ParameterTable::find ("distGain")->index, 7);
        EXPECT_EQ (ParameterTable::find ("distgain"), nullptr);
        EXPECT_EQ (ParameterTable::find ("distGain "), nullptr);
        EXPECT_EQ (ParameterTable::find (""), nullptr);
        EXPECT_EQ (ParameterTable::find ("peakLevel"), nullptr);
    }

    // One row of the isAllowed table: a kind, a candidate value, and whether that value must be
    // accepted.
    struct ValueCase
    {
        ParameterTable::Kind kind;
        double value;
        bool allowed;
    };

    // Lets gtest name a failing row by its kind and value instead of dumping the struct's raw
    // bytes.
    void PrintTo (const ValueCase& c, std::ostream* os)
    {
        *os << (c.kind == ParameterTable::Kind::onOff ? "switch " : "continuous ") << c.value;
    }

    class ParameterValues : public ::testing::TestWithParam<ValueCase>
    {
    };

    TEST_P (ParameterValues, AreCheckedByKind)
    {
        EXPECT_EQ (ParameterTable::isAllowed (GetParam().kind, GetParam().value), GetParam().allowed) << GetParam().value;
    }

    using Kind = ParameterTable::Kind;

    // Continuous values are accepted from 0 to 1 inclusive, and refused just outside that range
    // and for NaN and infinity. Switches take exactly 0 or 1, so 0.5, 0.99, 2 and -1 are all
    // refused.
    INSTANTIATE_TEST_SUITE_P (
        Table, ParameterValues,
        ::testing::Values (ValueCase { Kind::continuous, 0.0, true },
                           ValueCase { Kind::continuous, 0.5, true },
                           ValueCase { Kind::continuous, 1.0, true },
                           ValueCase { Kind::continuous, -0.0001, false },
                           ValueCase { Kind::continuous, 1.0001, false },
                           ValueCase { Kind::continuous, std::numeric_limits<double>::quiet_NaN(), false },
                           ValueCase { Kind::continuous, std::numeric_limits<double>::infinity(), false },
                           ValueCase { Kind::onOff, 0.0, true },
                           ValueCase { Kind::onOff, 1.0, true },
                           ValueCase { Kind::onOff, 0.5, false },
                           ValueCase { Kind::onOff, 0.99, false },
                           ValueCase { Kind::onOff, 2.0, false },
                           ValueCase { Kind::onOff, -1.0, false }));
}
