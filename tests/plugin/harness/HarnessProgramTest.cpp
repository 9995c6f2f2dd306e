// The plugin's programs as a host built on JUCE's hosting classes sees them:
// the five factory presets, chosen through the host, against velthorn-render
// given the values of the preset files in the source tree.

#include "HostedFormats.h"
#include "HostedPlugin.h"
#include "Reference.h"
#include "Runner.h"
#include "Scenario.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#if ! defined (VELTHORN_FACTORY_PRESET_DIR)
 #error "the build must name the factory preset folder"
#endif

namespace
{
    using harness::Format;

    constexpr double rate = 48000.0;
    constexpr int largestBlock = 4096;

    struct FactoryPreset
    {
        std::string name;
        std::vector<harness::Setting> settings;
    };

    // The preset files in their documented order, read as the plugin reads
    // them (JSON numbers as doubles, then floats), every control given.
    const std::vector<FactoryPreset>& factoryPresets()
    {
        static const std::vector<FactoryPreset> presets = []
        {
            std::vector<FactoryPreset> read;

            for (const char* file : { "clean.json", "crunch.json", "high-gain-lead.json", "wah-funk.json", "ambient-echo.json" })
            {
                const auto path = juce::File (VELTHORN_FACTORY_PRESET_DIR).getChildFile (file);
                const auto document = juce::JSON::parse (path.loadFileAsString());

                if (! document.isObject())
                    throw std::runtime_error ("cannot read " + path.getFullPathName().toStdString());

                FactoryPreset preset;
                preset.name = document["name"].toString().toStdString();
                const auto controls = document["controls"];

                for (const auto& info : harness::parameters)
                {
                    if (! controls.hasProperty (info.id))
                        throw std::runtime_error (path.getFullPathName().toStdString() + " lacks " + info.id);

                    preset.settings.push_back ({ info.id, static_cast<float> (static_cast<double> (controls[info.id])) });
                }

                read.push_back (std::move (preset));
            }

            return read;
        }();

        return presets;
    }

    // One renderer run per preset serves both formats.
    const juce::AudioBuffer<float>& rendered (size_t preset, const harness::Scenario& played)
    {
        static std::map<size_t, juce::AudioBuffer<float>> cache;

        if (auto found = cache.find (preset); found != cache.end())
            return found->second;

        auto scenario = played;
        scenario.settings = factoryPresets()[preset].settings;
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velthorn-harness-program-" + juce::Uuid().toString().substring (0, 12));
        auto output = harness::renderWithTool (scenario, folder);
        folder.deleteRecursively();
        return cache.emplace (preset, std::move (output)).first->second;
    }

    // Runs the host's message loop, and blocks of silence as a playing host
    // does, until the host shows every value of `settings` (at most a
    // minute): the plugin tells its host from its message thread, and an
    // LV2 host hears it with the next block the plugin runs.
    ::testing::AssertionResult hostShows (harness::HostedPlugin& plugin, const std::vector<harness::Setting>& settings)
    {
        juce::AudioBuffer<float> silence (2, 16);
        juce::MidiBuffer midi;
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        const auto differing = [&]
        {
            std::string text;
            for (const auto& setting : settings)
                if (plugin.get (setting.id) != setting.value)
                    text += " " + setting.id + "=" + std::to_string (plugin.get (setting.id)) + " (not "
                            + std::to_string (setting.value) + ")";
            return text;
        };

        while (! differing().empty() && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            silence.clear();
            plugin.process (silence, midi);
        }

        if (const auto text = differing(); ! text.empty())
            return ::testing::AssertionFailure() << harness::nameOf (plugin.format()) << " shows" << text;

        return ::testing::AssertionSuccess();
    }

    // The host's number for the program of that name, or -1.
    int programNamed (juce::AudioPluginInstance& instance, const std::string& name)
    {
        for (int i = 0; i < instance.getNumPrograms(); ++i)
            if (instance.getProgramName (i) == juce::String (name))
                return i;

        return -1;
    }

    class HarnessProgramTest : public ::testing::TestWithParam<Format>
    {
    };

    // The host lists the five presets by name, then "Default" (the VST3 in
    // that order; an LV2 host lists a bundle's presets in an order of its
    // own). A fresh VST3 instance names "Default" as its program.
    TEST_P (HarnessProgramTest, TheHostListsTheFactoryPresets)
    {
        harness::HostedPlugin plugin (GetParam(), rate, largestBlock);
        auto& instance = plugin.instance();

        ASSERT_EQ (instance.getNumPrograms(), 6);
        EXPECT_GE (programNamed (instance, "Default"), 0);

        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (programNamed (instance, "Default"), 5);
            EXPECT_EQ (instance.getCurrentProgram(), 5);
        }

        for (size_t i = 0; i < factoryPresets().size(); ++i)
        {
            const auto& name = factoryPresets()[i].name;
            const int program = programNamed (instance, name);
            EXPECT_GE (program, 0) << name;

            if (GetParam() == Format::vst3)
            {
                EXPECT_EQ (program, static_cast<int> (i)) << name;
            }
        }
    }

    // Each program chosen through the host: the plugin sounds as the
    // renderer given the preset file's values, the host shows those values
    // and the program, and the state the host saves then reopens in a fresh
    // instance as the same sound.
    TEST_P (HarnessProgramTest, AProgramChosenThroughTheHostIsThePresetAndItsStateReopens)
    {
        harness::Scenario played;
        played.sampleRate = rate;
        played.input = harness::makeInput (rate, 0.25, 0.1);

        for (size_t i = 0; i < factoryPresets().size(); ++i)
        {
            const auto& preset = factoryPresets()[i];
            SCOPED_TRACE (preset.name);

            harness::HostedPlugin plugin (GetParam(), rate, largestBlock);
            const int program = programNamed (plugin.instance(), preset.name);
            ASSERT_GE (program, 0);

            // Chosen first thing, as a host does when the user picks it: a
            // fresh instance's program is "Default", so every preset, Clean
            // too, is a change the framework's VST3 wrapper passes on.
            plugin.instance().setCurrentProgram (program);
            const auto output = harness::play (plugin, played, [] (int) { return 256; });

            EXPECT_TRUE (harness::bitIdentical ("the program against the renderer", rendered (i, played), output));
            EXPECT_TRUE (hostShows (plugin, preset.settings));
            EXPECT_EQ (plugin.instance().getCurrentProgram(), program);

            juce::MemoryBlock state;
            plugin.instance().getStateInformation (state);
            ASSERT_GT (state.getSize(), 0u);

            harness::HostedPlugin reopened (GetParam(), rate, largestBlock);
            reopened.instance().setStateInformation (state.getData(), static_cast<int> (state.getSize()));

            EXPECT_TRUE (harness::bitIdentical ("the reopened state against the renderer", rendered (i, played),
                                                harness::play (reopened, played, [] (int) { return 480; })));
            EXPECT_TRUE (hostShows (reopened, preset.settings));

            // The VST3 host asks the plugin which program the state chose; an
            // LV2 host knows only the presets it applied itself.
            if (GetParam() == Format::vst3)
            {
                EXPECT_EQ (reopened.instance().getCurrentProgram(), program);
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Programs, HarnessProgramTest, ::testing::ValuesIn (harness::hostedFormats()),
                              [] (const auto& info) { return harness::nameOf (info.param); });
}
