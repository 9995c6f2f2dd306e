/*
 * Parses the preset JSON embedded in the binary into a list built once, on first use, in the order
 * of the embedded table. Messages name each one as "factory:" plus its file name, and that file
 * name, extension included, is the fallback name. A preset that fails to parse trips an assertion
 * in a debug build and is skipped otherwise, so the list can then be shorter than the table and
 * later positions shift.
 */
#include "FactoryPresets.h"

#include "PresetFile.h"
#include "VelthornFactoryPresets.h"

namespace velthorn::presets
{
    namespace
    {
        struct Embedded
        {
            const char* data;
            int size;
            const char* fileName;
        };

        // The order they are listed in, which a program number selects by.
        const Embedded embedded[] {
            { VelthornFactoryPresets::clean_json, VelthornFactoryPresets::clean_jsonSize, "clean.json" },
            { VelthornFactoryPresets::crunch_json, VelthornFactoryPresets::crunch_jsonSize, "crunch.json" },
            { VelthornFactoryPresets::highgainlead_json, VelthornFactoryPresets::highgainlead_jsonSize, "high-gain-lead.json" },
            { VelthornFactoryPresets::wahfunk_json, VelthornFactoryPresets::wahfunk_jsonSize, "wah-funk.json" },
            { VelthornFactoryPresets::ambientecho_json, VelthornFactoryPresets::ambientecho_jsonSize, "ambient-echo.json" },
        };
    }

    const std::vector<Preset>& FactoryPresets::all()
    {
        // A function-local static: C++ initialises it once, even with concurrent first callers, so
        // later calls only read it.
        static const std::vector<Preset> presets = []
        {
            std::vector<Preset> read;

            for (const auto& file : embedded)
            {
                auto reading = PresetFile::parse (juce::String::fromUTF8 (file.data, file.size),
                                                  std::string ("factory:") + file.fileName, file.fileName);

                // The files are checked by the tests: one that fails here
                // was edited without running them.
                jassert (reading.ok() && reading.warnings.empty());

                if (reading.ok())
                    read.push_back (std::move (reading.preset));
            }

            return read;
        }();

        return presets;
    }
}
