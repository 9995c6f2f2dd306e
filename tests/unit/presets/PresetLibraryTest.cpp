// The presets a window picks from, and the one in use: its name in the
// title, the mark once the sound has moved, and Save, Save As and Open on
// real files in a folder of the test's own.

#include "PresetFile.h"
#include "PresetLibrary.h"
#include "TemporaryFolderTest.h"

#include <gtest/gtest.h>

namespace
{
    using velthorn::presets::Preset;
    using velthorn::presets::PresetFile;
    using velthorn::presets::PresetLibrary;

    // Positions of the drive control and the delay switch in a preset's controls array, looked up
    // once by id and cast to an index; every test reads and changes a sound through these two
    // positions.
    const auto drivePosition = static_cast<std::size_t> (velthorn::controls::positionOfId ("ampDrv"));
    const auto delaySwitch = static_cast<std::size_t> (velthorn::controls::positionOfId ("delOn"));
    // With an empty user folder the list holds five factory entries, as the first test checks, so
    // the first user preset sits at index 5.
    constexpr int firstUserEntry = 5;

    // Each test gets its own temporary `folder` from the base fixture; user presets live in its
    // "Presets" child, and the base's `write` helper is used for files with hand-written text.
    class PresetLibraryTest : public TemporaryFolderTest
    {
    protected:
        PresetLibraryTest()
            : TemporaryFolderTest ("preset-library")
        {
        }

        // The fixture never creates this folder itself, so a library pointed at it before
        // writeUserPreset runs sees a folder that does not exist yet.
        juce::File userFolder() const { return folder.getChildFile ("Presets"); }

        // The preset is named after the file name without its extension, and only its drive
        // differs from the defaults; an ASSERT failing here returns from this helper only, and the
        // calling test carries on.
        void writeUserPreset (const std::string& fileName, float drive)
        {
            Preset preset;
            preset.name = juce::File (fileName).getFileNameWithoutExtension().toStdString();
            preset.controls[drivePosition] = drive;
            // juce::File::createDirectory also succeeds when the folder already exists, so a
            // second call for another file does not fail.
            ASSERT_TRUE (userFolder().createDirectory());
            // PresetFile::write reports failure as a message and success as an empty string.
            ASSERT_EQ (PresetFile::write (preset, userFolder().getChildFile (fileName)), "");
        }
    };

    TEST_F (PresetLibraryTest, ListsTheFactoryPresetsThenTheUsersWhichAppearWhenTheListIsReadAgain)
    {
        PresetLibrary library (userFolder());
        EXPECT_TRUE (library.rescan().empty()) << "a folder not made yet is an empty one";
        EXPECT_EQ (library.list().entries().size(), 5u);

        // Written as "b" then "A" to show the list orders them by name ignoring case, not by the
        // order written.
        writeUserPreset ("b.json", 0.2f);
        writeUserPreset ("A.json", 0.1f);
        ASSERT_TRUE (userFolder().getChildFile ("broken.json").replaceWithText ("{ not json"));

        // The broken file is reported once and left out of the list, so the count is 5 factory
        // entries plus the 2 good files.
        const auto problems = library.rescan();
        ASSERT_EQ (problems.size(), 1u);
        EXPECT_NE (problems[0].find ("broken.json"), std::string::npos) << problems[0];

        ASSERT_EQ (library.list().entries().size(), 7u);
        EXPECT_EQ (library.list().entries()[firstUserEntry].name, "A");
        EXPECT_EQ (library.list().entries()[firstUserEntry + 1].name, "b");
        // files() runs parallel to entries(), one file per entry, with an empty juce::File for
        // each factory preset.
        EXPECT_EQ (library.list().files()[firstUserEntry], userFolder().getChildFile ("A.json"));
        EXPECT_EQ (library.list().files()[0], juce::File()) << "a factory preset has no file";
        // find ignores case: "crunch" matches "Crunch" at index 1 and "B" matches the user file
        // "b"; an unknown name gives -1.
        EXPECT_EQ (library.find ("crunch"), 1);
        EXPECT_EQ (library.find ("B"), firstUserEntry + 1);
        EXPECT_EQ (library.find ("nothing"), -1);
    }

    TEST_F (PresetLibraryTest, TheTitleNamesThePresetInUseAndMarksAMovedControl)
    {
        PresetLibrary library (userFolder());
        library.rescan();
        const auto defaults = Preset::defaultControls();
        // With nothing in use the title is the bare program name, and any sound counts as
        // unmodified.
        EXPECT_EQ (library.title (defaults), "Velthorn") << "none in use at the start";
        EXPECT_FALSE (library.isModified (defaults));
        EXPECT_FALSE (library.select (99).has_value());
        EXPECT_FALSE (library.inUse().has_value()) << "a number with no preset changes nothing";

        const auto crunch = library.select (1);
        ASSERT_TRUE (crunch.has_value());
        EXPECT_EQ (crunch->name, "Crunch");
        EXPECT_EQ (library.entryInUse(), 1);
        // A copy, so changing it below leaves the selected preset untouched.
        auto now = crunch->controls;
        EXPECT_EQ (library.title (now), "Velthorn - Crunch");

        // Compared as the engine holds the values: a switch at 0.5 is off.
        auto same = now;
        // Whatever Crunch holds, the switch keeps its state: on (at least 1) becomes 7, still on;
        // off becomes 0.5, still off.
        same[delaySwitch] = now[delaySwitch] >= 1.0f ? 7.0f : 0.5f;
        EXPECT_FALSE (library.isModified (same));

        // Swaps drive between 0.25 and 0.5, so the new value differs from Crunch's whatever Crunch
        // holds.
        now[drivePosition] = now[drivePosition] == 0.25f ? 0.5f : 0.25f;
        EXPECT_TRUE (library.isModified (now));
        EXPECT_EQ (library.title (now), "Velthorn - Crunch *");

        // A Program Change the engine carried out.
        library.followSwitch (4);
        // followSwitch moves the preset in use to entry 4 without handing back a preset; with
        // entry 4's own controls the title carries no mark.
        EXPECT_EQ (library.title (library.list().entries()[4].controls), "Velthorn - Ambient Echo");
    }

    TEST_F (PresetLibraryTest, SaveAsWritesAFileThatReopensAndSaveWritesOverIt)
    {
        PresetLibrary library (userFolder());
        library.rescan();
        ASSERT_TRUE (library.select (0).has_value());
        EXPECT_FALSE (library.canSave()) << "a factory preset is not written over";
        // A factory preset in use makes save return an error message instead of writing; the
        // second argument is the quality stored with the preset.
        EXPECT_NE (library.save (Preset::defaultControls(), 1), "");

        auto sound = Preset::defaultControls();
        // A value with more digits than a short decimal keeps lets the read-back check below prove
        // the file holds the float exactly.
        sound[drivePosition] = 0.123456789f;

        // The folder is made, and ".json" added.
        ASSERT_EQ (library.saveAs (userFolder().getChildFile ("My Lead"), sound, 4), "");
        const auto file = userFolder().getChildFile ("My Lead.json");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (library.title (sound), "Velthorn - My Lead");
        EXPECT_TRUE (library.canSave());
        // As the only user file, it takes the first user position.
        EXPECT_EQ (library.entryInUse(), firstUserEntry) << "the new file is in the list at once";

        auto reading = PresetFile::read (file);
        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.controls, sound) << "every value back to the bit";
        EXPECT_EQ (reading.preset.quality, 4);

        sound[drivePosition] = 0.75f;
        EXPECT_TRUE (library.isModified (sound));
        ASSERT_EQ (library.save (sound, 4), "");
        // After save, the saved values are what the sound is compared with, so the same values no
        // longer count as modified.
        EXPECT_FALSE (library.isModified (sound));
        EXPECT_EQ (PresetFile::read (file).preset.controls[drivePosition], 0.75f);

        // Opened from elsewhere, it is the one in use again.
        PresetLibrary other (folder.getChildFile ("elsewhere"));
        other.rescan();
        const auto opened = other.open (file);
        ASSERT_TRUE (opened.ok()) << opened.error;
        EXPECT_EQ (other.title (sound), "Velthorn - My Lead");
    }

    TEST_F (PresetLibraryTest, AFileThatCannotBeReadKeepsThePresetInUse)
    {
        PresetLibrary library (userFolder());
        library.rescan();
        // Entry 2 is the factory "High-Gain Lead", whose name the title must keep after the failed
        // open.
        ASSERT_TRUE (library.select (2).has_value());

        // JSON has no NaN literal, so this file fails to parse even though its header fields are
        // well formed.
        const auto damaged = write ("damaged.json", "{ \"format\": \"velthorn-preset\", \"version\": 1, \"controls\": { \"ampDrv\": NaN } }");
        const auto reading = library.open (damaged);
        EXPECT_FALSE (reading.ok());
        EXPECT_NE (reading.error.find ("damaged.json"), std::string::npos) << reading.error;
        // The title still names entry 2 and, compared with entry 2's own controls, has no mark, so
        // the failed open changed nothing.
        EXPECT_EQ (library.title (library.list().entries()[2].controls), "Velthorn - High-Gain Lead");
    }
}
