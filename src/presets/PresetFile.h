#pragma once

#include "Preset.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <vector>

namespace velthorn::presets
{
    // A preset kept in a file: small, versioned JSON a person can read and
    // edit, every control by the id the renderer's --set takes, its value as
    // stored, and the quality as the plugin's Quality names it:
    //
    //     {
    //       "format": "velthorn-preset",
    //       "version": 1,
    //       "name": "Crunch",
    //       "controls": { "delTme": 0.5, ..., "mastOn": 1 },
    //       "quality": 1
    //     }
    //
    // Reading forgives what can be repaired and says so: a control left out
    // takes its default, an id this version does not know is skipped, a
    // value outside 0..1 is clamped (a switch is on from 1, as everywhere),
    // and each of those is a warning for the caller to show. What cannot be
    // trusted is refused whole, with a one-line reason naming the file, so
    // the caller keeps the sound it has: a damaged file, another format or a
    // newer version, a value that is not a number, a file larger than any
    // preset, or something that is not a regular file (a pipe, a device).
    class PresetFile final
    {
    public:
        static constexpr const char* formatName = "velthorn-preset";
        static constexpr int currentVersion = 1;
        // Far beyond any preset (about 600 bytes), and small enough to read whole.
        static constexpr std::size_t maximumSize = 64 * 1024;

        struct Reading
        {
            // Empty when the preset was read; otherwise why not, naming the file.
            std::string error;
            std::vector<std::string> warnings;
            Preset preset;

            bool ok() const noexcept { return error.empty(); }
        };

        // Any thread. Reads the file. A preset with no name is called after
        // the file (its name without the extension).
        static Reading read (const juce::File& file);

        // Any thread. The same from the text of a file; `shownName` is how
        // the messages name it, `fallbackName` the preset's name if it has none.
        static Reading parse (const juce::String& text, const std::string& shownName, const std::string& fallbackName);

        // Any thread. The text of a file holding `preset`; every value is
        // written as the shortest decimal that reads back as the same float.
        static std::string toText (const Preset& preset);

        // Message thread (or the renderer's main thread). Writes `preset` to
        // `file` atomically: a temporary file beside it first, renamed over
        // it only when complete, so a failed write leaves the old file
        // whole. Returns a one-line reason on failure, else an empty string.
        static std::string write (const Preset& preset, const juce::File& file);

        PresetFile() = delete;
    };
}
