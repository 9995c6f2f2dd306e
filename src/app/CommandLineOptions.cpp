/*
 * Decides, before the framework starts, whether the command line ends the process or lets the app
 * start. answer() walks the arguments once, accepting well-formed --oversample and --preset
 * options and returning the exit status for the first argument that prints help, version or
 * devices, or that is refused. oversampling(), oversamplingAskedFor() and preset() read the same
 * arguments again afterwards. All of them step past option values the same way through isOption,
 * so each sees the arguments answer() accepted in the same way.
 */
#include "CommandLineOptions.h"

#include "DeviceList.h"
#include "PlatformHelpText.h"
#include "VelthornVersion.h"

namespace velthorn::app
{
    namespace
    {
        const std::string oversampleOption = "--oversample";
        const std::string presetOption = "--preset";

        // The factor a value of --oversample names, or 0.
        int factorFrom (const std::string& value)
        {
            // The match is exact, so "04", "4 " or "16" all give 0.
            for (const int factor : { 1, 2, 4, 8 })
                if (value == std::to_string (factor))
                    return factor;

            return 0;
        }

        // Whether arguments[i] is the option `option` (with a value), with its
        // value and how many arguments the two take. `value` stays empty when
        // it is missing.
        bool isOption (const std::string& option, const std::vector<std::string>& arguments, size_t i, std::string& value, size_t& taken)
        {
            const auto& argument = arguments[i];

            // This is a prefix test: "--oversample=4" gives value "4" with taken 1, and
            // "--oversample=" gives an empty value with taken 1.
            if (argument.rfind (option + "=", 0) == 0)
            {
                value = argument.substr (option.size() + 1);
                taken = 1;
                return true;
            }

            if (argument != option)
                return false;

            // The separate form takes the next argument whatever it is, so in "--oversample
            // --help" the value is "--help". At the end of the arguments, taken is 1 and the value
            // stays empty.
            taken = i + 1 < arguments.size() ? 2 : 1;
            value = taken == 2 ? arguments[i + 1] : std::string();
            return true;
        }

        int complain (std::FILE* err, const std::string& complaint)
        {
            std::fprintf (err, "Velthorn: %s\nTry 'Velthorn --help' for more information.\n", complaint.c_str());
            // Returning the status lets each caller refuse and return in one statement.
            return CommandLineOptions::badCommandLine;
        }
    }

    std::optional<int> CommandLineOptions::answer (const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err)
    {
        bool oversampleGiven = false;
        bool presetGiven = false;

        // The first argument that settles it wins, as in GNU programs: a valid
        // --help before a bad option still prints the help.
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];
            std::string value;
            size_t taken = 0;

            if (isOption (oversampleOption, arguments, i, value, taken))
            {
                // Only a bare option at the end of the arguments gets here; "--oversample=" passes
                // this check and is refused by the next one as "not ''".
                if (taken == 1 && argument == oversampleOption)
                    return complain (err, "option '" + oversampleOption + "' requires an argument");

                if (factorFrom (value) == 0)
                    return complain (err, oversampleOption + " takes 1, 2, 4 or 8, not '" + value + "'");

                // The duplicate test comes after the value tests, so a bad second value is
                // reported as a bad value.
                if (oversampleGiven)
                    return complain (err, oversampleOption + " given more than once");

                oversampleGiven = true;
                // Together with the loop's ++i, this steps past a separate value: for
                // {"--oversample", "4", "--help"}, index 2 comes next and the help is printed.
                i += taken - 1;
                continue;
            }

            if (isOption (presetOption, arguments, i, value, taken))
            {
                if (taken == 1 && argument == presetOption)
                    return complain (err, "option '" + presetOption + "' requires an argument");

                // This catches both "--preset=" and "--preset" followed by an empty argument.
                if (value.empty())
                    return complain (err, presetOption + " takes a preset's name or file, not nothing");

                if (presetGiven)
                    return complain (err, presetOption + " given more than once");

                presetGiven = true;
                i += taken - 1;
                continue;
            }

            if (argument == "--help" || argument == "-h")
            {
                std::fputs (helpText().c_str(), out);
                return done;
            }

            if (argument == "--version" || argument == "-V")
            {
                std::fputs (versionText().c_str(), out);
                return done;
            }

            if (argument == "--list-devices")
            {
                DeviceList::print (out);
                return done;
            }

            // Any argument starting with "-", including a lone "-", is called an option here.
            return complain (err, (argument.rfind ("-", 0) == 0 ? "unrecognized option '" : "unexpected argument '")
                                      + argument + "'");
        }

        // Reached only with no arguments, or when every argument was a well-formed --oversample or
        // --preset, each given at most once.
        return std::nullopt;
    }

    int CommandLineOptions::oversampling (const std::vector<std::string>& arguments)
    {
        return oversamplingAskedFor (arguments).value_or (1);
    }

    std::optional<int> CommandLineOptions::oversamplingAskedFor (const std::vector<std::string>& arguments)
    {
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            std::string value;
            size_t taken = 0;

            if (isOption (oversampleOption, arguments, i, value, taken))
            {
                // An invalid factor does not end the search: its value is skipped and the loop
                // goes on to later arguments.
                if (const int factor = factorFrom (value); factor != 0)
                    return factor;
            }
            else if (! isOption (presetOption, arguments, i, value, taken))
            {
                continue;
            }

            // Skipping the value of --preset as well keeps a preset named "--oversample=2" from
            // being read as the option.
            i += taken - 1;
        }

        return std::nullopt;
    }

    std::string CommandLineOptions::preset (const std::vector<std::string>& arguments)
    {
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            std::string value;
            size_t taken = 0;

            if (isOption (presetOption, arguments, i, value, taken))
                return value;

            // Stepping past a separate --oversample value keeps an argument such as "--preset" in
            // "--oversample --preset" from being taken as the option.
            if (isOption (oversampleOption, arguments, i, value, taken))
                i += taken - 1;
        }

        // Empty also covers a bare "--preset" at the end of the arguments, which answer() refuses
        // before the app starts.
        return {};
    }

    std::string CommandLineOptions::helpText()
    {
        return std::string ("Usage: Velthorn [OPTION]\n"
                            "Guitar multi-effect: wah, distortion, amplifier with cabinet, delay and\n")
               + PlatformHelpText::devicesAndSettings
               + "\n"
                 "      --oversample N  run the effect chain at N (1, 2, 4 or 8) times the\n"
                 "                      device rate: the same sound without the fizz of\n"
                 "                      aliasing, for about N times the processing and a few\n"
                 "                      samples more latency (default 1)\n"
                 "      --preset PRESET start with a preset: a name from the Presets menu\n"
                 "                      or a preset file (and its quality, unless\n"
                 "                      --oversample is given)\n"
                 "      --list-devices  list every audio device type with its input and\n"
                 "                      output devices, and exit\n"
                 "  -h, --help          display this help and exit\n"
                 "  -V, --version       output version information and exit\n"
                 "\n"
               + PlatformHelpText::exitStatus
               + "To process audio files offline, see " + PlatformHelpText::rendererHelp + ".\n";
    }

    std::string CommandLineOptions::versionText()
    {
        return std::string ("Velthorn ") + velthorn::versionString + "\n"
               "Copyright (C) 2026 The Velthorn developers\n"
               "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n";
    }
}
