// A preset file: what is written reads back bit for bit; what is damaged or
// foreign is refused with a reason naming the file; what can be repaired is
// repaired (defaults, clamping, unknown ids skipped) and reported.

#include "PresetFile.h"
#include "TemporaryFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace
{
    using velthorn::presets::Preset;
    using velthorn::presets::PresetFile;
    namespace table = velthorn::controls;

    // Each test gets its own folder from TemporaryFolderTest, set up under the name "preset-file";
    // the tests create their files through its folder and write (name, text).
    class PresetFileTest : public TemporaryFolderTest
    {
    protected:
        PresetFileTest()
            : TemporaryFolderTest ("preset-file")
        {
        }
    };

    // Compares floats by their bits, so a round trip passes only if every bit matches: EXPECT_EQ
    // on floats counts 0.0f and -0.0f as equal. memcpy copies the bytes without the aliasing
    // trouble of a pointer cast.
    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    // The result indexes Preset::controls, which the tests below read in the order of
    // table::table.
    std::size_t positionOf (const char* id)
    {
        return static_cast<std::size_t> (table::positionOfId (id));
    }

    // Every control given, at its default, with `changes` spliced in as
    // raw JSON ("\"ampDrv\": 0.2"); a control named in `changes` is given
    // there instead of at its default.
    std::string presetText (const std::string& changes = {},
                            const std::string& head = "\"format\": \"velthorn-preset\", \"version\": 1")
    {
        // Example: with changes "\"ampDrv\": 0.2", the loop leaves ampDrv out and the text of
        // changes is added last, so the object ends with it and has no trailing comma. With no
        // changes, every default ends in ", ", and the final two characters are cut off.
        // std::to_string prints defaults with six decimals, such as 0.700000.
        std::string controls;

        // The id is searched for with its quotes, so only a whole id given in changes is left out,
        // not one that merely contains it.
        for (const auto& control : table::table)
            if (changes.find ("\"" + std::string (control.id) + "\"") == std::string::npos)
                controls += "\"" + std::string (control.id) + "\": " + std::to_string (control.defaultValue) + ", ";

        controls += changes;

        // When changes is not empty, the last default's ", " is followed by changes, so there is
        // nothing to trim.
        if (changes.empty())
            controls.resize (controls.size() - 2);   // the last ", "

        // Quality always comes last and is spelt "\"quality\": 1", 12 characters; the tests that
        // replace or remove it depend on this exact text.
        return "{ " + head + ", \"name\": \"Test\", \"controls\": { " + controls + " }, \"quality\": 1 }";
    }

    // Warnings carry the file's path and more text, so the tests match only a part of one line.
    bool mentions (const std::vector<std::string>& lines, const std::string& text)
    {
        for (const auto& line : lines)
            if (line.find (text) != std::string::npos)
                return true;

        return false;
    }

    TEST_F (PresetFileTest, WhatIsWrittenReadsBackBitForBit)
    {
        Preset preset;
        // Quotes, a backslash, a slash and the UTF-8 bytes of é, which writing must escape and
        // reading must turn back into the same bytes.
        preset.name = "Crunch \"Deluxe\" \xc3\xa9t\xc3\xa9 \\ /";
        // A quality other than the default 1, so reading it back shows it was actually stored.
        preset.quality = 4;

        // Values that have no short decimal, the smallest and largest, and
        // the neighbours of round numbers.
        const float knobs[] { 0.1f, 1.0e-7f, std::nextafter (0.5f, 1.0f), std::nextafter (1.0f, 0.0f), 0.0f,
                              1.0f / 3.0f, 0.7f, std::numeric_limits<float>::denorm_min(), 0.123456789f,
                              std::nextafter (0.0f, 1.0f), 0.999f, 2.0f / 3.0f };
        // k advances only on knobs, so the knob values cycle across the knob controls, while
        // switches get 0 or 1 from the parity of their position.
        std::size_t k = 0;

        for (std::size_t i = 0; i < table::numControls; ++i)
            preset.controls[i] = table::table[i].isSwitch() ? static_cast<float> (i % 2) : knobs[k++ % std::size (knobs)];

        const auto file = folder.getChildFile ("round trip.json");
        // write returns an empty string on success and an error message otherwise.
        ASSERT_EQ (PresetFile::write (preset, file), "");

        const auto reading = PresetFile::read (file);
        ASSERT_TRUE (reading.ok()) << reading.error;
        // Every control is given and within its range, so reading has nothing to repair or report.
        EXPECT_TRUE (reading.warnings.empty());
        EXPECT_EQ (reading.preset.name, preset.name);
        EXPECT_EQ (reading.preset.quality, 4);

        for (std::size_t i = 0; i < table::numControls; ++i)
            EXPECT_EQ (bitsOf (reading.preset.controls[i]), bitsOf (preset.controls[i])) << table::table[i].id;

        // Nothing but the file itself is left in the folder.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
        // This count includes hidden files, so a hidden file left beside the preset would also
        // fail it.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    TEST_F (PresetFileTest, WritingReplacesAnOldFileWhole)
    {
        const auto file = write ("old.json", "old contents");
        Preset preset;
        preset.name = "New";
        preset.controls[positionOf ("ampDrv")] = 0.25f;

        ASSERT_EQ (PresetFile::write (preset, file), "");
        // The whole file equals toText's output, so nothing of the old contents is left in it.
        EXPECT_EQ (file.loadFileAsString().toStdString(), PresetFile::toText (preset));

        const auto reading = PresetFile::read (file);
        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.controls[positionOf ("ampDrv")], 0.25f);
    }

    TEST_F (PresetFileTest, WritingIntoAMissingFolderFailsWithAReasonNamingTheFile)
    {
        const auto file = folder.getChildFile ("no such folder").getChildFile ("p.json");
        const auto error = PresetFile::write (Preset {}, file);
        // The error names the preset by its full path in quotes.
        EXPECT_NE (error.find ("preset '" + file.getFullPathName().toStdString() + "'"), std::string::npos) << error;
        // A failed write leaves no partial file behind.
        EXPECT_FALSE (file.exists());
    }

    TEST_F (PresetFileTest, TheTextIsReadableJsonWithEveryControlById)
    {
        Preset preset;
        preset.name = "Plain";
        const auto text = PresetFile::toText (preset);

        EXPECT_NE (text.find ("\"format\": \"velthorn-preset\""), std::string::npos);
        EXPECT_NE (text.find ("\"version\": 1"), std::string::npos);
        // The default 0.7 is written in its shortest form, not as 0.700000, and is followed by a
        // comma because it is not the last control.
        EXPECT_NE (text.find ("\"ampDrv\": 0.7,"), std::string::npos) << text;
        // mastOn is the last control in the object, so it has no comma.
        EXPECT_NE (text.find ("\"mastOn\": 1\n"), std::string::npos) << text;
        EXPECT_NE (text.find ("\"quality\": 1"), std::string::npos);
        // One line per control plus eight others, so the layout is checked exactly.
        EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 8 + static_cast<long> (table::numControls));
    }

    // label names each instantiated test, and reason must appear somewhere in the error.
    struct Refusal
    {
        const char* label;
        std::string content;
        const char* reason;   // part of the message
    };

    class PresetFileRefuses : public PresetFileTest, public ::testing::WithParamInterface<Refusal>
    {
    };

    TEST_P (PresetFileRefuses, WithAReasonNamingTheFile)
    {
        const auto file = write ("bad.json", GetParam().content);
        const auto reading = PresetFile::read (file);

        ASSERT_FALSE (reading.ok());
        // The message quotes the full path of the file it refuses.
        EXPECT_NE (reading.error.find ("'" + file.getFullPathName().toStdString() + "'"), std::string::npos) << reading.error;
        EXPECT_NE (reading.error.find (GetParam().reason), std::string::npos) << reading.error;
        // Each refusal is a single line.
        EXPECT_EQ (reading.error.find ('\n'), std::string::npos) << reading.error;
    }

    // NaN is not a JSON literal, so bareNaN fails as damaged rather than as "not a number", while
    // true for a switch is refused instead of being read as 1. oversize adds maximumSize spaces to
    // a whole preset, so it is surely over the limit.
    INSTANTIATE_TEST_SUITE_P (
        Table, PresetFileRefuses,
        ::testing::Values (
            Refusal { "cutShort", presetText().substr (0, 80), "is damaged" },
            Refusal { "notJson", "ampDrv = 0.7\n", "is damaged" },
            Refusal { "empty", "", "is damaged" },
            Refusal { "anArray", "[ 1, 2 ]", "is damaged: it is not a JSON object" },
            Refusal { "notUtf8", "{ \"name\": \"\xff\xfe\" }", "not UTF-8" },
            Refusal { "bareNaN", presetText ("\"ampDrv\": NaN"), "is damaged" },
            Refusal { "textForANumber", presetText ("\"ampDrv\": \"loud\""), "control 'ampDrv' is not a number" },
            Refusal { "nanAsText", presetText ("\"delOn\": \"nan\""), "control 'delOn' is not a number" },
            Refusal { "switchAsBoolean", presetText ("\"delOn\": true"), "control 'delOn' is not a number" },
            Refusal { "qualityAsText", presetText().replace (presetText().find ("\"quality\": 1"), 12, "\"quality\": \"8x\""),
                      "\"quality\" is not a number" },
            Refusal { "otherFormat", presetText ({}, "\"format\": \"other-preset\", \"version\": 1"), "is not a Velthorn preset" },
            Refusal { "noFormat", presetText ({}, "\"version\": 1"), "is not a Velthorn preset" },
            Refusal { "newerVersion", presetText ({}, "\"format\": \"velthorn-preset\", \"version\": 2"),
                      "is version 2; this program reads version 1" },
            Refusal { "noVersion", presetText ({}, "\"format\": \"velthorn-preset\""), "has no version number" },
            Refusal { "versionAsText", presetText ({}, "\"format\": \"velthorn-preset\", \"version\": \"1\""),
                      "has no version number" },
            Refusal { "noControls", "{ \"format\": \"velthorn-preset\", \"version\": 1, \"name\": \"x\" }",
                      "has no \"controls\" object" },
            Refusal { "oversize", presetText() + std::string (PresetFile::maximumSize, ' '), "larger than 64 KiB" }),
        [] (const ::testing::TestParamInfo<Refusal>& info) { return std::string (info.param.label); });

    TEST_F (PresetFileTest, AFileJustUnderTheLimitIsRead)
    {
        auto text = presetText();
        // Padded to exactly maximumSize bytes, so a file of the limit's own size is accepted;
        // trailing spaces are valid JSON. presetText must be shorter than maximumSize, or the
        // unsigned subtraction wraps.
        text += std::string (PresetFile::maximumSize - text.size(), ' ');
        const auto reading = PresetFile::read (write ("padded.json", text));
        EXPECT_TRUE (reading.ok()) << reading.error;
    }

    TEST_F (PresetFileTest, RefusesWhatIsNotARegularFile)
    {
        const auto directory = folder.getChildFile ("a folder.json");
        ASSERT_TRUE (directory.createDirectory());
        auto reading = PresetFile::read (directory);
        ASSERT_FALSE (reading.ok());
        EXPECT_NE (reading.error.find ("'" + directory.getFullPathName().toStdString() + "' is a directory, not a file"),
                   std::string::npos) << reading.error;

        // A named pipe with no writer: refused at once, not waited on.
        const auto pipe = folder.getChildFile ("pipe.json");
        // mkfifo is POSIX, so this test runs only where it exists; 0600 gives the owner read and
        // write.
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        reading = PresetFile::read (pipe);
        ASSERT_FALSE (reading.ok());
        EXPECT_NE (reading.error.find ("'" + pipe.getFullPathName().toStdString() + "' is a pipe, not a file"),
                   std::string::npos) << reading.error;

        // /dev/zero gives zeros without end, so it is refused by its type.
        reading = PresetFile::read (juce::File ("/dev/zero"));
        ASSERT_FALSE (reading.ok());
        EXPECT_NE (reading.error.find ("'/dev/zero' is a character device"), std::string::npos) << reading.error;

        reading = PresetFile::read (folder.getChildFile ("nothing.json"));
        ASSERT_FALSE (reading.ok());
        EXPECT_NE (reading.error.find ("nothing.json' does not exist"), std::string::npos) << reading.error;
    }

    TEST_F (PresetFileTest, AMissingControlTakesItsDefaultWithAWarning)
    {
        // Only two controls are given and quality is absent, so quality falls back to 1 without a
        // warning.
        const auto reading = PresetFile::read (write ("short.json",
            "{ \"format\": \"velthorn-preset\", \"version\": 1, \"name\": \"Short\", "
            "\"controls\": { \"ampDrv\": 0.25, \"delOn\": 1 } }"));

        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.name, "Short");
        EXPECT_EQ (reading.preset.quality, 1);

        for (std::size_t i = 0; i < table::numControls; ++i)
        {
            const std::string id = table::table[i].id;

            if (id == "ampDrv")
                EXPECT_EQ (reading.preset.controls[i], 0.25f);
            else if (id == "delOn")
                EXPECT_EQ (reading.preset.controls[i], 1.0f);
            else
            {
                EXPECT_EQ (bitsOf (reading.preset.controls[i]), bitsOf (table::table[i].defaultValue)) << id;
                // Each missing control gets its own warning and takes its table default bit for
                // bit.
                EXPECT_TRUE (mentions (reading.warnings, "control '" + id + "' missing")) << id;
            }
        }

        // Two controls are given, so every other control gives exactly one warning and nothing
        // else warns.
        EXPECT_EQ (reading.warnings.size(), table::numControls - 2);
    }

    TEST_F (PresetFileTest, AnUnknownControlIsSkippedWithAWarning)
    {
        // reverbMix is not in the table, so it is the only thing reading reports.
        const auto file = write ("unknown.json", presetText ("\"ampDrv\": 0.3, \"reverbMix\": 0.5"));
        const auto reading = PresetFile::read (file);

        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.controls[positionOf ("ampDrv")], 0.3f);
        ASSERT_EQ (reading.warnings.size(), 1u);
        EXPECT_NE (reading.warnings[0].find ("'" + file.getFullPathName().toStdString() + "'"), std::string::npos);
        EXPECT_NE (reading.warnings[0].find ("unknown control 'reverbMix' skipped"), std::string::npos) << reading.warnings[0];
    }

    // written is raw JSON text for the value, read is the expected float, and an empty warning
    // means no warnings at all.
    struct Clamp
    {
        const char* label;
        const char* id;
        const char* written;
        float read;
        const char* warning;   // part of it; empty: no warning
    };

    class PresetFileClamps : public PresetFileTest, public ::testing::WithParamInterface<Clamp>
    {
    };

    TEST_P (PresetFileClamps, AValueOutOfRangeIntoItsRange)
    {
        const auto& param = GetParam();
        const auto reading = PresetFile::read (write ("range.json", presetText ("\"" + std::string (param.id) + "\": " + param.written)));

        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.controls[positionOf (param.id)], param.read);

        // An in-range value must leave warnings empty, not merely lack a matching line.
        if (std::strlen (param.warning) == 0)
            EXPECT_TRUE (reading.warnings.empty());
        else
            EXPECT_TRUE (mentions (reading.warnings, "control '" + std::string (param.id) + "' " + param.warning))
                << (reading.warnings.empty() ? "no warning" : reading.warnings[0]);
    }

    // 1e300 lies beyond float's range yet still clamps to 1. For switches, 2 reads as on, while
    // 0.5 and -1 read as off.
    INSTANTIATE_TEST_SUITE_P (
        Table, PresetFileClamps,
        ::testing::Values (
            Clamp { "knobAbove", "ampDrv", "1.5", 1.0f, "is outside 0..1; clamped to 1" },
            Clamp { "knobBelow", "mast", "-0.25", 0.0f, "is outside 0..1; clamped to 0" },
            Clamp { "knobHuge", "delTme", "1e300", 1.0f, "is outside 0..1; clamped to 1" },
            Clamp { "knobInRange", "delTme", "0.25", 0.25f, "" },
            Clamp { "switchTwo", "delOn", "2", 1.0f, "is not 0 or 1; read as on" },
            Clamp { "switchHalf", "distOn", "0.5", 0.0f, "is not 0 or 1; read as off" },
            Clamp { "switchNegative", "ampOn", "-1", 0.0f, "is not 0 or 1; read as off" },
            Clamp { "switchOn", "wahOn", "1", 1.0f, "" }),
        [] (const ::testing::TestParamInfo<Clamp>& info) { return std::string (info.param.label); });

    TEST_F (PresetFileTest, AnUnsupportedQualityIsOneWithAWarningAndAMissingOneIsOne)
    {
        auto text = presetText();
        // Replaces the 12 characters of "\"quality\": 1" that presetText writes.
        text.replace (text.find ("\"quality\": 1"), 12, "\"quality\": 3");
        auto reading = PresetFile::read (write ("q3.json", text));
        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.quality, 1);
        EXPECT_TRUE (mentions (reading.warnings, "quality 3 is not 1, 2, 4 or 8; 1 used"));

        text = presetText();
        // Removes the 14 characters of ", \"quality\": 1", leaving valid JSON with no quality at
        // all.
        text.replace (text.find (", \"quality\": 1"), 14, "");
        reading = PresetFile::read (write ("noquality.json", text));
        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.quality, 1);
        // An absent quality quietly becomes 1, unlike an unsupported one.
        EXPECT_TRUE (reading.warnings.empty());

        text = presetText();
        text.replace (text.find ("\"quality\": 1"), 12, "\"quality\": 8");
        reading = PresetFile::read (write ("q8.json", text));
        ASSERT_TRUE (reading.ok()) << reading.error;
        EXPECT_EQ (reading.preset.quality, 8);
    }

    TEST_F (PresetFileTest, APresetWithoutANameIsCalledAfterItsFile)
    {
        auto text = presetText();
        // Removes the 16 characters of "\"name\": \"Test\", ".
        text.replace (text.find ("\"name\": \"Test\", "), 16, "");
        const auto reading = PresetFile::read (write ("Evening Blues.json", text));
        ASSERT_TRUE (reading.ok()) << reading.error;
        // The name is the file's name without its .json extension, and taking it gives no warning.
        EXPECT_EQ (reading.preset.name, "Evening Blues");
        EXPECT_TRUE (reading.warnings.empty());
    }
}
