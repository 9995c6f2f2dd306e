// The list a Program Change selects from: the factory presets first, in
// their fixed order, then files and folders as added, a folder's .json files
// sorted by name whatever their case.

#include "FactoryPresets.h"
#include "PresetFile.h"
#include "PresetList.h"
#include "TemporaryFolderTest.h"

#include <gtest/gtest.h>


namespace
{
    using velthorn::presets::FactoryPresets;
    using velthorn::presets::Preset;
    using velthorn::presets::PresetFile;
    using velthorn::presets::PresetList;

    // Each test writes its files into a temporary folder of its own, given by the base fixture.
    class PresetListTest : public TemporaryFolderTest
    {
    protected:
        PresetListTest()
            : TemporaryFolderTest ("preset-list")
        {
        }

        // The name is set apart from the file name, so a test can tell which file an entry came
        // from; it uses EXPECT, not ASSERT, so the file is returned even when writing fails, for
        // use as an argument later.
        juce::File writePreset (const juce::File& file, const std::string& name, float drive)
        {
            Preset preset;
            preset.name = name;
            preset.controls[static_cast<std::size_t> (velthorn::controls::positionOfId ("ampDrv"))] = drive;
            EXPECT_EQ (PresetFile::write (preset, file), "");
            return file;
        }

        // Entry names in list order, so a whole order can be compared in one EXPECT_EQ.
        static std::vector<std::string> namesOf (const PresetList& list)
        {
            std::vector<std::string> names;

            for (const auto& preset : list.entries())
                names.push_back (preset.name);

            return names;
        }

    };

    // The factory names in the fixed order the list must start with.
    const std::vector<std::string> factoryNames { "Clean", "Crunch", "High-Gain Lead", "Wah Funk", "Ambient Echo" };

    TEST_F (PresetListTest, TheFactoryPresetsComeFirstInTheirOrder)
    {
        PresetList list;
        EXPECT_EQ (namesOf (list), factoryNames);
        // This ASSERT guards the factoryNames[i] lookups in the loop below.
        ASSERT_EQ (FactoryPresets::all().size(), factoryNames.size());

        // Each different from the default sound and from the others.
        for (std::size_t i = 0; i < FactoryPresets::all().size(); ++i)
        {
            EXPECT_NE (FactoryPresets::all()[i].controls, Preset::defaultControls()) << factoryNames[i];

            // Starting j at i + 1 compares each pair of factory presets once.
            for (std::size_t j = i + 1; j < FactoryPresets::all().size(); ++j)
                EXPECT_NE (FactoryPresets::all()[i].controls, FactoryPresets::all()[j].controls);
        }
    }

    TEST_F (PresetListTest, TheFactoryFilesReadWithoutAWarning)
    {
        // The shipped preset files, named in lower case with hyphens, are read from the folder the
        // build passes in as VELTHORN_FACTORY_PRESET_DIR.
        for (const auto* name : { "clean", "crunch", "high-gain-lead", "wah-funk", "ambient-echo" })
        {
            const auto file = juce::File (VELTHORN_FACTORY_PRESET_DIR).getChildFile (name).withFileExtension ("json");
            const auto reading = PresetFile::read (file);
            ASSERT_TRUE (reading.ok()) << reading.error;
            // GoogleTest builds the streamed message only when the check fails, so front() is read
            // only when warnings holds at least one entry.
            EXPECT_TRUE (reading.warnings.empty()) << name << ": " << reading.warnings.front();
            EXPECT_EQ (reading.preset.quality, 1) << name;
        }
    }

    TEST_F (PresetListTest, AFolderFollowsSortedByNameIgnoringCaseAndNothingButJson)
    {
        writePreset (folder.getChildFile ("b.json"), "b", 0.2f);
        writePreset (folder.getChildFile ("A.json"), "A", 0.1f);
        writePreset (folder.getChildFile ("a.json"), "a", 0.15f);
        // An upper-case extension still counts as .json, while the text file, the dot-named file
        // and the folder named "sub.json" below are all skipped.
        writePreset (folder.getChildFile ("C.JSON"), "C", 0.3f);
        writePreset (folder.getChildFile ("notes.txt"), "text", 0.4f);
        writePreset (folder.getChildFile (".hidden.json"), "hidden", 0.5f);
        ASSERT_TRUE (folder.getChildFile ("sub.json").createDirectory());

        PresetList list;
        std::vector<std::string> problems, warnings;
        ASSERT_EQ (list.add (folder, problems, warnings), "");
        EXPECT_TRUE (problems.empty());
        EXPECT_TRUE (warnings.empty());

        auto expected = factoryNames;
        // Case-insensitive order puts both spellings of "a" before "b", and "C" last.
        for (const auto* name : { "A", "a", "b", "C" })
            expected.emplace_back (name);

        EXPECT_EQ (namesOf (list), expected);
        // controlValues() holds one controls array per entry, in the same order as entries().
        EXPECT_EQ (list.controlValues().size(), expected.size());
        // Entry 5 is "A", written with drive 0.1.
        EXPECT_EQ (list.controlValues()[5][static_cast<std::size_t> (velthorn::controls::positionOfId ("ampDrv"))], 0.1f);
    }

    TEST_F (PresetListTest, FilesAndFoldersFollowInTheOrderAdded)
    {
        const auto sub = folder.getChildFile ("set");
        ASSERT_TRUE (sub.createDirectory());
        writePreset (sub.getChildFile ("z.json"), "z", 0.2f);
        writePreset (sub.getChildFile ("y.json"), "y", 0.2f);
        // Added before the folder, so it comes before the folder's entries; the folder's files
        // follow sorted, y before z, although z was written first.
        const auto single = writePreset (folder.getChildFile ("single.json"), "single", 0.3f);

        PresetList list;
        std::vector<std::string> problems, warnings;
        ASSERT_EQ (list.add (single, problems, warnings), "");
        ASSERT_EQ (list.add (sub, problems, warnings), "");

        auto expected = factoryNames;
        for (const auto* name : { "single", "y", "z" })
            expected.emplace_back (name);

        EXPECT_EQ (namesOf (list), expected);
    }

    TEST_F (PresetListTest, AFileThatCannotBeReadIsAProblemAndIsLeftOut)
    {
        // The numbers in the file names fix the sorted order, so the broken file falls between two
        // good ones.
        writePreset (folder.getChildFile ("1 good.json"), "good", 0.2f);
        write ("2 broken.json", "{ broken");
        writePreset (folder.getChildFile ("3 fine.json"), "fine", 0.2f);

        PresetList list;
        std::vector<std::string> problems, warnings;
        ASSERT_EQ (list.add (folder, problems, warnings), "");
        ASSERT_EQ (problems.size(), 1u);
        // The problem names the file, in quotes, followed by "is damaged"; the good files on both
        // sides still load.
        EXPECT_NE (problems[0].find ("2 broken.json' is damaged"), std::string::npos) << problems[0];

        auto expected = factoryNames;
        expected.emplace_back ("good");
        expected.emplace_back ("fine");
        EXPECT_EQ (namesOf (list), expected);

        // A missing path and a file handed to addFolder come back as a returned error message
        // rather than an entry in problems.
        EXPECT_NE (list.add (folder.getChildFile ("missing.json"), problems, warnings).find ("does not exist"), std::string::npos);
        EXPECT_NE (list.addFolder (folder.getChildFile ("1 good.json"), problems, warnings).find ("is not a folder"),
                   std::string::npos);
    }

    // entryFor(bank, program) is bank * 128 + program: bank 2, program 5 gives 256 + 5 = 261, and
    // 127, 127 gives 16383; either value outside 0 to 127 gives -1.
    TEST_F (PresetListTest, AProgramInABankIsAnEntryOfABlockOf128)
    {
        EXPECT_EQ (PresetList::entryFor (0, 0), 0);
        EXPECT_EQ (PresetList::entryFor (0, 127), 127);
        EXPECT_EQ (PresetList::entryFor (1, 0), 128);
        EXPECT_EQ (PresetList::entryFor (2, 5), 261);
        EXPECT_EQ (PresetList::entryFor (127, 127), 16383);
        EXPECT_EQ (PresetList::entryFor (0, 128), -1);
        EXPECT_EQ (PresetList::entryFor (128, 0), -1);
        EXPECT_EQ (PresetList::entryFor (-1, 0), -1);
    }
}
