/*
 * Tests the app's command-line handling through CommandLineOptions::answer and the helpers that
 * read the preset and the oversampling factor from the same arguments. answer either returns
 * nothing, meaning the app starts, or returns an exit status after writing to the out and err
 * streams it is given. Each case runs answer on two temporary files and compares what landed on
 * each stream. Together the cases pin down that help and version print to stdout and exit with 0.
 * Every refusal exits with 2, writes one complaint and a hint to stderr, and leaves stdout empty.
 */
#include "CommandLineOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using velthorn::app::CommandLineOptions;

namespace
{
    // What answer() wrote to each stream and what it returned.
    struct Answer
    {
        // Empty when answer() lets the app start; otherwise the exit status it asked for.
        std::optional<int> status;
        std::string out, err;
    };

    std::string readAll (std::FILE* file)
    {
        // The file has just been written and its position is at the end, so rewinding first is
        // what lets fread see the text.
        std::rewind (file);
        std::string text;
        char buffer[512];

        // fread returns 0 at end of file, which ends the loop; a partial last chunk is appended
        // with its true length.
        while (const auto n = std::fread (buffer, 1, sizeof (buffer), file))
            text.append (buffer, n);

        return text;
    }

    Answer answer (const std::vector<std::string>& arguments)
    {
        // Temporary files stand in for stdout and stderr so that the text can be read back;
        // closing each one through the unique_ptr also deletes it.
        const std::unique_ptr<std::FILE, int (*) (std::FILE*)> out (std::tmpfile(), &std::fclose);
        const std::unique_ptr<std::FILE, int (*) (std::FILE*)> err (std::tmpfile(), &std::fclose);
        Answer result;
        result.status = CommandLineOptions::answer (arguments, out.get(), err.get());
        // The files are read only after answer() has returned, so they hold everything it wrote.
        result.out = readAll (out.get());
        result.err = readAll (err.get());
        return result;
    }
}

TEST (CommandLineOptions, NoArgumentsStartTheApp)
{
    const auto result = answer ({});
    EXPECT_FALSE (result.status.has_value());
    EXPECT_EQ (result.out, "");
    EXPECT_EQ (result.err, "");
}

TEST (CommandLineOptions, HelpAndVersionPrintAndEndWithZero)
{
    // firstLine is compared only with stdout up to its first newline, so just the opening line of
    // the help or version text is pinned down.
    struct Case { std::vector<std::string> arguments; std::string firstLine; };
    const Case cases[] = {
        { { "--version" }, std::string ("Velthorn ") + VELTHORN_PROJECT_VERSION },
        { { "-V" }, std::string ("Velthorn ") + VELTHORN_PROJECT_VERSION },
        { { "--help" }, "Usage: Velthorn [OPTION]" },
        { { "-h" }, "Usage: Velthorn [OPTION]" },
        // The first argument settles it, as in GNU programs.
        { { "--help", "--bogus" }, "Usage: Velthorn [OPTION]" },
        { { "--version", "--help" }, std::string ("Velthorn ") + VELTHORN_PROJECT_VERSION },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.front());
        const auto result = answer (c.arguments);
        ASSERT_TRUE (result.status.has_value());
        EXPECT_EQ (*result.status, 0);
        // When there is no newline, find gives npos and substr then takes the whole output.
        EXPECT_EQ (result.out.substr (0, result.out.find ('\n')), c.firstLine);
        EXPECT_EQ (result.err, "");
    }
}

TEST (CommandLineOptions, HelpListsEveryOption)
{
    // The help text is read directly rather than through answer(), and it is checked for one entry
    // per option.
    const auto help = CommandLineOptions::helpText();
    EXPECT_NE (help.find ("-h, --help"), std::string::npos);
    EXPECT_NE (help.find ("-V, --version"), std::string::npos);
    EXPECT_NE (help.find ("--oversample N"), std::string::npos);
    EXPECT_NE (help.find ("--preset PRESET"), std::string::npos);
    EXPECT_NE (help.find ("--list-devices"), std::string::npos);
}

// --preset P starts the app with a preset; without --oversample, its quality
// is the preset's to choose.
TEST (CommandLineOptions, PresetNamesThePresetToStartWith)
{
    struct Case { std::vector<std::string> arguments; std::string preset; std::optional<int> factor; };
    // The last case shows that the word after --preset is its value even when it looks like an
    // option, and the = form keeps spaces as given.
    const Case cases[] = {
        { {}, "", std::nullopt },
        { { "--preset", "Crunch" }, "Crunch", std::nullopt },
        { { "--preset=my lead.json", "--oversample", "4" }, "my lead.json", 4 },
        { { "--oversample", "2", "--preset", "--oversample" }, "--oversample", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.arguments));
        const auto result = answer (c.arguments);
        // Streaming err into the failure message shows the complaint if a case is refused.
        EXPECT_FALSE (result.status.has_value()) << result.err;
        // preset() and oversamplingAskedFor() parse the arguments themselves; an empty preset
        // means none was named, and a nullopt factor means the preset chooses.
        EXPECT_EQ (CommandLineOptions::preset (c.arguments), c.preset);
        EXPECT_EQ (CommandLineOptions::oversamplingAskedFor (c.arguments), c.factor);
    }
}

// --oversample N starts the app with the chain at N times the device rate.
TEST (CommandLineOptions, OversampleStartsTheAppAtThatFactor)
{
    struct Case { std::vector<std::string> arguments; int factor; };
    // Without --oversample, oversampling() gives 1, where oversamplingAskedFor gives nullopt; both
    // the separate form and the = form are accepted.
    const Case cases[] = {
        { {}, 1 },
        { { "--oversample", "1" }, 1 },
        { { "--oversample", "2" }, 2 },
        { { "--oversample", "4" }, 4 },
        { { "--oversample=8" }, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.arguments));
        const auto result = answer (c.arguments);
        EXPECT_FALSE (result.status.has_value());
        EXPECT_EQ (result.err, "");
        EXPECT_EQ (CommandLineOptions::oversampling (c.arguments), c.factor);
    }

    // --help still wins when it comes first, and after a valid --oversample.
    for (const auto& arguments : { std::vector<std::string> { "--help", "--oversample", "3" },
                                   std::vector<std::string> { "--oversample", "4", "--help" } })
    {
        // In the first list, 3 is never refused because --help comes first; the second list shows
        // that a --help after a valid --oversample still wins.
        const auto result = answer (arguments);
        ASSERT_TRUE (result.status.has_value());
        EXPECT_EQ (*result.status, 0);
        EXPECT_EQ (result.out.substr (0, result.out.find ('\n')), "Usage: Velthorn [OPTION]");
    }
}

TEST (CommandLineOptions, AnythingElseIsRefusedWithExitTwoAndAHint)
{
    struct Case { std::vector<std::string> arguments; std::string complaint; };
    // Each case carries one refusal; where an argument list has several problems, the first one
    // met is named, as --bogus before --help.
    const Case cases[] = {
        { { "--bogus" }, "Velthorn: unrecognized option '--bogus'\n" },
        { { "-x" }, "Velthorn: unrecognized option '-x'\n" },
        { { "song.wav" }, "Velthorn: unexpected argument 'song.wav'\n" },
        { { "--bogus", "--help" }, "Velthorn: unrecognized option '--bogus'\n" },
        { { "--oversample" }, "Velthorn: option '--oversample' requires an argument\n" },
        { { "--oversample", "3" }, "Velthorn: --oversample takes 1, 2, 4 or 8, not '3'\n" },
        { { "--oversample=16" }, "Velthorn: --oversample takes 1, 2, 4 or 8, not '16'\n" },
        { { "--oversample", "x" }, "Velthorn: --oversample takes 1, 2, 4 or 8, not 'x'\n" },
        { { "--oversample", "4", "--oversample", "4" }, "Velthorn: --oversample given more than once\n" },
        { { "--oversample", "4", "song.wav" }, "Velthorn: unexpected argument 'song.wav'\n" },
        { { "--preset" }, "Velthorn: option '--preset' requires an argument\n" },
        { { "--preset=" }, "Velthorn: --preset takes a preset's name or file, not nothing\n" },
        { { "--preset", "a", "--preset", "b" }, "Velthorn: --preset given more than once\n" },
    };

    for (const auto& c : cases)
    {
        // The trace shows only the first argument, so the cases that share it, such as the
        // --oversample ones, are told apart by their complaint text.
        SCOPED_TRACE (c.arguments.front());
        const auto result = answer (c.arguments);
        ASSERT_TRUE (result.status.has_value());
        EXPECT_EQ (*result.status, 2);
        EXPECT_EQ (result.out, "");
        // Every refusal ends with the same hint line after its complaint.
        EXPECT_EQ (result.err, c.complaint + "Try 'Velthorn --help' for more information.\n");
    }
}
