/*
 * Tests for MainComponent: a fresh panel per test is checked for its layout, for knobs and
 * switches reaching the engine's snapshot, for its menus, for the Program Change and CC 0 settings
 * and their saving, for preset save and reopen, and for a saved preset rendering bit-identically
 * in the separate renderer. The fixture points HOME and the settings store at a temporary folder
 * once per suite, before any panel is built. Each test's TearDown removes user presets and both
 * MIDI settings so no test sees another's state. Engine blocks run on the test thread through
 * runBlock, and asynchronous UI changes are awaited by pumping the message loop.
 */
#include "FactoryPresets.h"
#include "MainComponent.h"
#include "PanelControls.h"
#include "PresetFile.h"
#include "SettingsStore.h"
#include "VelthornAssets.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>

using velthorn::engine::AudioMidiHandler;
using velthorn::ui::FilmstripSlider;
using velthorn::ui::ImageToggleButton;
using velthorn::app::MainComponent;
using velthorn::app::SettingsStore;

namespace
{
    using paneltest::knobs;
    using paneltest::switches;

    // The panel reads and writes the per-user settings file, so every run of
    // these tests gets a home folder of its own.
    class MainComponentTest : public ::testing::Test
    {
    protected:
        // Runs once, before the first fixture is constructed, so the MainComponent member of every
        // test already sees the redirected HOME and these storage options.
        static void SetUpTestSuite()
        {
            // The temporary file only supplies a unique path; the next line makes a directory at
            // that path to serve as the home folder.
            home = std::make_unique<juce::TemporaryFile>();
            home->getFile().createDirectory();
            ::setenv ("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);

            // settingsOnDisk later rebuilds the settings file's path from these same options, so
            // the tests and the store agree on one file.
            juce::PropertiesFile::Options options;
            options.applicationName = "Velthorn";
            options.filenameSuffix = "settings";
            options.osxLibrarySubFolder = "Preferences";
            SettingsStore::getInstance()->properties.setStorageParameters (options);
        }

        static void TearDownTestSuite()
        {
            // The singleton goes first and the folder after it, so a later suite creates a new
            // store rather than reusing this one.
            SettingsStore::deleteInstance();
            home->getFile().deleteRecursively();
            home = nullptr;
        }

        // Each test starts with no user presets and the MIDI settings off.
        void TearDown() override
        {
            // saveIfNeeded writes the removals to disk, so settingsOnDisk and a restarted
            // MainComponent in the next test read neither flag.
            MainComponent::userPresetFolder().deleteRecursively();
            auto& settings = SettingsStore::getInstance()->userSettings();
            settings.removeValue ("programChangeSelectsPreset");
            settings.removeValue ("bankSelectOnCc0");
            settings.saveIfNeeded();
        }

        // Finds a child of the control panel by component name and type through
        // paneltest::control.
        template <typename Control>
        Control& control (const juce::String& name) { return paneltest::control<Control> (*panel.controlPanel, name); }

        // One block of the engine, as the device would run it; no device
        // runs in these tests, so the test's thread may stand in for it.
        static void runBlock (AudioMidiHandler& engine)
        {
            // A 64-sample block of silence, one channel in and one out; running it lets the engine
            // apply changes that handleMidi only queued.
            std::array<float, 64> in {}, out {};
            const float* inputs[] { in.data() };
            float* outputs[] { out.data() };
            engine.process (inputs, 1, outputs, 1, 64);
        }

        // Reads every control in position order 0..size-1, so the result compares directly with a
        // Preset's controls array.
        static velthorn::presets::Preset::Controls controlsOf (const AudioMidiHandler& engine)
        {
            velthorn::presets::Preset::Controls values {};
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = engine.controlValue (i);
            return values;
        }

        // Runs the message loop until `done`, for at most five seconds.
        static bool runLoopUntil (const std::function<bool()>& done)
        {
            // Dispatches in 10 ms slices until done holds or five seconds pass; the final done()
            // is returned so a condition met on the last slice still counts.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (! done() && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return done();
        }

        // The settings file as it is on disk now.
        static std::unique_ptr<juce::PropertiesFile> settingsOnDisk()
        {
            // A second PropertiesFile opened on the same path shows what was saved to disk, not
            // what the store holds in memory.
            const auto& options = SettingsStore::getInstance()->properties.getStorageParameters();
            return std::make_unique<juce::PropertiesFile> (options.getDefaultFile(), options);
        }

        AudioMidiHandler& engine() { return *panel.audioMidiHandler; }

        static std::unique_ptr<juce::TemporaryFile> home;
        // Built anew for every test; only home is shared across the suite.
        MainComponent panel;
    };

    std::unique_ptr<juce::TemporaryFile> MainComponentTest::home;
}

TEST_F (MainComponentTest, ThePanelFillsTheWindowContent)
{
    // The panel's own size is 800 by 600, and its single child, the control panel, fills it
    // exactly.
    EXPECT_EQ (panel.getWidth(), 800);
    EXPECT_EQ (panel.getHeight(), 600);
    ASSERT_EQ (panel.getNumChildComponents(), 1);
    EXPECT_EQ (panel.getChildComponent (0), panel.controlPanel.get());
    EXPECT_EQ (panel.controlPanel->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_TRUE (panel.controlPanel->isVisible());
}

TEST_F (MainComponentTest, TurningAKnobSetsItsParameterAtOnce)
{
    // Synchronous notification runs the slider's listener before the check, with no message loop
    // needed.
    for (const auto& k : knobs)
    {
        control<FilmstripSlider> (k.name).setValue (0.37, juce::sendNotificationSync);
        // Exact float comparison: 0.37 narrowed to float must arrive in the engine unchanged.
        EXPECT_EQ (engine().snapshot().controls.*k.member, 0.37f) << k.name;
    }
}

TEST_F (MainComponentTest, ClickingASwitchSendsItsNewState)
{
    for (const auto& s : switches)
    {
        auto& button = control<ImageToggleButton> (s.name);
        const bool before = button.getToggleState();
        // The framework posts the click to the message loop: run it until the click lands.
        button.triggerClick();
        // triggerClick posts the click, so the loop waits up to five seconds for the toggle state
        // to flip.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (button.getToggleState() == before && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_NE (button.getToggleState(), before) << s.name;
        // Switches are held as 0 or 1, the opposite of the state before the click.
        EXPECT_EQ (engine().snapshot().controls.*s.member, before ? 0 : 1) << s.name;
    }
}

TEST_F (MainComponentTest, TheFileMenuOffersTheDeviceSettingsAboutAndQuit)
{
    juce::PopupMenu menu;
    // IDs 1, 2 and 3 follow the three items in order; the separator is written as "-".
    panel.fillFileMenu (menu);

    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? "-" : it.getItem().text + " " + juce::String (it.getItem().itemID));

    EXPECT_EQ (items, juce::StringArray ("Audio Settings 1", "About 2", "-", "Quit 3"));
}

TEST_F (MainComponentTest, TheMeterTalksToNobody)
{
    // The output level slider only displays; moving it must leave mast alone, and with no block
    // run the peak level stays 0.
    auto& meter = control<FilmstripSlider> ("outputLevelSlider");
    const float mastBefore = engine().snapshot().controls.mast;
    meter.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (engine().snapshot().controls.mast, mastBefore);
    EXPECT_EQ (engine().snapshot().peakLevel, 0.0f);
}

TEST_F (MainComponentTest, AProgramChangeSelectsAPresetOnlyOnceTheUserTurnsThatOn)
{
    // Program numbers index the factory list, so program 2 selects presets[2], "High-Gain Lead".
    const auto& presets = velthorn::presets::FactoryPresets::all();
    const auto defaults = controlsOf (engine());

    // As designed: Program Changes are ignored.
    engine().handleMidi (juce::MidiMessage::programChange (1, 2));
    // A block runs so that any queued preset change would have landed; the controls must still
    // equal the defaults.
    runBlock (engine());
    EXPECT_EQ (controlsOf (engine()), defaults);
    EXPECT_EQ (panel.presetTitle(), "Velthorn");

    // Item 10 toggles the setting; the same call further down turns it off again.
    panel.presetsMenuItemChosen (10);   // Program Change Selects a Preset
    EXPECT_TRUE (settingsOnDisk()->getBoolValue ("programChangeSelectsPreset", false)) << "kept in the settings file";

    // From the MIDI input's thread in the app; the engine switches at its next block.
    engine().handleMidi (juce::MidiMessage::programChange (5, 2));
    // Sent on channel 5: the program change is accepted on a channel other than 1.
    runBlock (engine());
    EXPECT_EQ (controlsOf (engine()), presets[2].controls);

    // The panel and the title follow.
    const auto drive = velthorn::controls::positionOfId ("ampDrv");
    // The controls table maps the drive's position to its component name, tying the knob to the
    // preset value being checked.
    auto& driveKnob = control<FilmstripSlider> (velthorn::controls::table[static_cast<std::size_t> (drive)].componentName);
    // Title and knob are updated later on the message thread, so this polls; the knob is compared
    // within 0.01 rather than exactly.
    EXPECT_TRUE (runLoopUntil ([&] { return panel.presetTitle() == "Velthorn - High-Gain Lead"
                                            && std::abs (driveKnob.getValue() - presets[2].controls[static_cast<std::size_t> (drive)]) < 0.01; }))
        << panel.presetTitle() << ", drive knob at " << driveKnob.getValue();

    // A number with no preset changes nothing.
    engine().handleMidi (juce::MidiMessage::programChange (1, 99));
    // Program 99 has no preset, so the High-Gain Lead values stay.
    runBlock (engine());
    EXPECT_EQ (controlsOf (engine()), presets[2].controls);

    // Turned off again, they are ignored again.
    panel.presetsMenuItemChosen (10);
    // With the setting still on, program 0 would select Clean; the unchanged controls show it is
    // ignored.
    engine().handleMidi (juce::MidiMessage::programChange (1, 0));
    runBlock (engine());
    EXPECT_EQ (controlsOf (engine()), presets[2].controls);
    EXPECT_FALSE (settingsOnDisk()->getBoolValue ("programChangeSelectsPreset", true));
}

TEST_F (MainComponentTest, CcZeroBecomesABankSelectWhenSetAndTheSettingIsKept)
{
    // Rereads the snapshot on every call.
    const auto distortion = [&] { return engine().snapshot().controls.distOn; };
    engine().handleMidi (juce::MidiMessage::controllerEvent (1, 0, 127));
    EXPECT_EQ (distortion(), 1) << "CC 0 is the distortion's switch as designed";
    // Returns the switch to 0 so that the later check of 0 shows CC 0 no longer drives the
    // distortion.
    engine().handleMidi (juce::MidiMessage::controllerEvent (1, 0, 0));

    panel.presetsMenuItemChosen (11);   // CC 0 Is Bank Select
    EXPECT_TRUE (engine().getBankSelectOnCc0());
    EXPECT_TRUE (settingsOnDisk()->getBoolValue ("bankSelectOnCc0", false));

    engine().handleMidi (juce::MidiMessage::controllerEvent (1, 0, 3));
    EXPECT_EQ (distortion(), 0);
    EXPECT_EQ (engine().getBank(), 3);

    // The next start reads it back.
    MainComponent restarted;
    // Built after the setting was saved, so the new panel's engine reads it from the settings
    // file.
    EXPECT_TRUE (restarted.audioMidiHandler->getBankSelectOnCc0());
}

TEST_F (MainComponentTest, ThePresetsMenuListsTheNumberedPresetsAndItsCommands)
{
    // The saved user preset is listed as number 5, after the five factory presets, and is ticked
    // as the current sound; an empty string means saveAs succeeded.
    ASSERT_EQ (panel.presetMenu.saveAs (MainComponent::userPresetFolder().getChildFile ("Mine")), "");

    juce::PopupMenu menu;
    panel.fillPresetsMenu (menu);

    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? "-" : it.getItem().text + (it.getItem().isTicked ? " (ticked)" : ""));

    // Numbered entries put two spaces between the number and the name.
    EXPECT_EQ (items, juce::StringArray ({ "0  Clean", "1  Crunch", "2  High-Gain Lead", "3  Wah Funk", "4  Ambient Echo", "-",
                                           "5  Mine (ticked)", "-", "Save", "Save As...", "Open...", "Show Folder", "-",
                                           "Program Change Selects a Preset", "CC 0 Is Bank Select" }));
}

TEST_F (MainComponentTest, SaveAsWritesTheSoundToAFileThatReopens)
{
    auto& driveKnob = control<FilmstripSlider> ("ampDrvSlider");
    driveKnob.setValue (0.31, juce::sendNotificationSync);
    // The engine's values are captured, not the slider's, so the file must hold the engine's
    // floats exactly.
    const auto sound = controlsOf (engine());

    const auto file = MainComponent::userPresetFolder().getChildFile ("Round Trip.json");
    ASSERT_EQ (panel.presetMenu.saveAs (file), "");
    EXPECT_EQ (panel.presetTitle(), "Velthorn - Round Trip");

    const auto reading = velthorn::presets::PresetFile::read (file);
    ASSERT_TRUE (reading.ok()) << reading.error;
    EXPECT_EQ (reading.preset.controls, sound) << "the engine's values, to the bit";

    driveKnob.setValue (0.9, juce::sendNotificationSync);
    // The trailing " *" marks a change since the last save.
    EXPECT_EQ (panel.presetTitle(), "Velthorn - Round Trip *");

    // Reopened in the next run, by its name.
    MainComponent restarted (1, "round trip");
    // Opened by a name that differs from "Round Trip.json" only in case; it restores the saved
    // sound, not the later 0.9 drive.
    EXPECT_EQ (controlsOf (*restarted.audioMidiHandler), sound);
    EXPECT_EQ (restarted.presetTitle(), "Velthorn - Round Trip");
}

// A preset the app saves is the same sound in the renderer, to the bit: the
// real velthorn-render, started with --preset on the saved file, against
// the engine run here with the app's values.
TEST_F (MainComponentTest, APresetSavedHereIsTheSameSoundInTheRenderer)
{
    control<FilmstripSlider> ("ampDrvSlider").setValue (0.37, juce::sendNotificationSync);
    control<FilmstripSlider> ("distGainSlider").setValue (0.62, juce::sendNotificationSync);
    control<ImageToggleButton> ("distButton").setToggleState (true, juce::sendNotificationSync);
    const auto sound = controlsOf (engine());
    // distOn's position in the controls array must read exactly 1.0 before the file is written.
    ASSERT_EQ (sound[static_cast<std::size_t> (velthorn::controls::positionOfId ("distOn"))], 1.0f) << "the distortion switch did not reach the engine";

    const auto file = MainComponent::userPresetFolder().getChildFile ("To Render.json");
    ASSERT_EQ (panel.presetMenu.saveAs (file), "");

    // Half a second of a plucked-like tone, as a float WAV.
    constexpr double rate = 48000.0;
    // 24000 samples at 48 kHz is half a second; 0.0287 rad per sample is about 219 Hz, and the
    // envelope falls by a factor of e every 9000 samples, about 0.19 s, from a peak of 0.3.
    juce::AudioBuffer<float> input (1, 24000);
    for (int n = 0; n < input.getNumSamples(); ++n)
        input.setSample (0, n, 0.3f * static_cast<float> (std::sin (0.0287 * n) * std::exp (-n / 9000.0)));

    const auto folder = juce::File::createTempFile ("render");
    ASSERT_TRUE (folder.createDirectory());
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");
    {
        juce::WavAudioFormat wav;
        // A 32-bit float WAV; the writer owns the stream, and closing this scope finishes the file
        // before the renderer reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (inputFile), rate, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()));
    }

    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (juce::StringArray { juce::String (testsupport::rendererBinary().string()), inputFile.getFullPathName(),
                                                     outputFile.getFullPathName(), "--preset", file.getFullPathName(), "--quiet" }));
    // Waits for the renderer to exit and collects its output, which is printed if the exit code is
    // not 0.
    const auto said = renderer.readAllProcessOutput();
    ASSERT_EQ (renderer.getExitCode(), 0u) << said;

    juce::WavAudioFormat wav;
    // The reader owns and deletes its input stream; only the left channel is read into the buffer.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (outputFile), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, input.getNumSamples());
    juce::AudioBuffer<float> rendered (1, input.getNumSamples());
    ASSERT_TRUE (reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, false));

    // An independent engine gets each control through its engineIndex and runs in 512-sample
    // blocks; 24000 samples make 46 full blocks and a last block of 448.
    AudioMidiHandler expected;
    for (std::size_t i = 0; i < velthorn::controls::numControls; ++i)
        expected.setParameter (velthorn::controls::table[i].engineIndex, sound[i]);
    expected.prepare (rate, 512);
    std::vector<float> output (static_cast<std::size_t> (input.getNumSamples()));
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const float* in[] { input.getReadPointer (0, start) };
        float* out[] { output.data() + start };
        expected.process (in, 1, out, 1, std::min (512, input.getNumSamples() - start));
    }

    int differing = 0;
    for (int n = 0; n < input.getNumSamples(); ++n)
        differing += std::memcmp (&output[static_cast<std::size_t> (n)], rendered.getReadPointer (0, n), sizeof (float)) != 0 ? 1 : 0;
    EXPECT_EQ (differing, 0) << "samples of the renderer's output that differ from the app's sound";

    // Reached only when no earlier ASSERT stopped the test.
    folder.deleteRecursively();
}

TEST_F (MainComponentTest, StartsWithANamedPresetOrFileAndItsQualityUnlessOneWasAskedFor)
{
    velthorn::presets::Preset preset;
    preset.name = "Eight Times";
    // With the third constructor argument true, this quality becomes the engine's oversampling.
    preset.quality = 8;
    preset.controls[static_cast<std::size_t> (velthorn::controls::positionOfId ("ampDrv"))] = 0.77f;
    // Written to the home folder, not the user preset folder, so it is opened by path rather than
    // by name.
    const auto file = home->getFile().getChildFile ("elsewhere.json");
    ASSERT_EQ (velthorn::presets::PresetFile::write (preset, file), "");

    {
        // The file's quality 8 replaces the 1 given first; with false, as below, the given 2 is
        // kept.
        MainComponent started (1, file.getFullPathName(), true);
        EXPECT_EQ (controlsOf (*started.audioMidiHandler), preset.controls);
        EXPECT_EQ (started.audioMidiHandler->getOversampling(), 8);
        EXPECT_EQ (started.presetTitle(), "Velthorn - Eight Times");
    }
    {
        MainComponent started (2, file.getFullPathName(), false);
        EXPECT_EQ (started.audioMidiHandler->getOversampling(), 2) << "--oversample wins";
    }
    {
        // Matches factory preset 1, "Crunch", ignoring case.
        MainComponent started (1, "CRUNCH", true);
        EXPECT_EQ (controlsOf (*started.audioMidiHandler), velthorn::presets::FactoryPresets::all()[1].controls);
    }
    {
        // Neither a name nor a file: the default sound.
        MainComponent started (1, "no such preset", true);
        // The fixture's panel is untouched, so its engine holds the default sound.
        EXPECT_EQ (controlsOf (*started.audioMidiHandler), controlsOf (engine()));
        EXPECT_EQ (started.presetTitle(), "Velthorn");
    }
    // TearDown clears only the user preset folder, so this file is deleted here.
    file.deleteFile();
}
