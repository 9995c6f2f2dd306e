/*
 * Turns preset files into Preset values and back. read checks the file's outcome, size and UTF-8
 * encoding, then hands the text to parse, which either refuses it whole or repairs it with
 * warnings. toText writes every control in table order as a shortest round-trip number. write puts
 * that text through a pending output file, so the target is replaced only once the text is
 * complete. Every message names the preset by the caller's shownName, which is a quoted path when
 * the preset comes from a file.
 */
#include "PresetFile.h"

#include "PendingOutputFile.h"
#include "RegularFileContents.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using velthorn::files::PendingOutputFile;

namespace velthorn::presets
{
    namespace
    {
        namespace table = velthorn::controls;

        // Wraps a path in single quotes for messages; read passes the result to parse as its
        // shownName.
        std::string quoted (const std::string& text)
        {
            return "'" + text + "'";
        }

        // The shortest decimal that reads back as exactly this float.
        std::string shortest (float value)
        {
            // 64 characters exceed the longest float to_chars produces; on an error the text is
            // "0".
            char text[64];
            const auto [end, error] = std::to_chars (std::begin (text), std::end (text), value);
            return error == std::errc() ? std::string (text, end) : std::string ("0");
        }

        // Only integer and double JSON values count, so a numeric string such as "0.5" is not a
        // number here.
        bool isNumber (const juce::var& value)
        {
            return value.isInt() || value.isInt64() || value.isDouble();
        }

        // A value as the engine stores it: a knob clamped into 0..1, a switch
        // on from 1. Says what was changed, if anything.
        float storedValue (const table::Control& control, double value, std::string& changed)
        {
            if (control.isSwitch())
            {
                // Only 1 and above count as on: 0.5 is read as off and 2 as on, each with a
                // warning, while exactly 0 or 1 passes silently.
                const float on = value >= 1.0 ? 1.0f : 0.0f;

                if (value != 0.0 && value != 1.0)
                    changed = "is not 0 or 1; read as " + std::string (on != 0.0f ? "on" : "off");

                return on;
            }

            // NaN never reaches here because parse refuses it first; for example, 1.5 becomes 1
            // and -0.2 becomes 0, each reported.
            const auto clamped = std::clamp (value, 0.0, 1.0);

            if (clamped != value)
                changed = "is outside 0..1; clamped to " + shortest (static_cast<float> (clamped));

            return static_cast<float> (clamped);
        }
    }

    PresetFile::Reading PresetFile::read (const juce::File& file)
    {
        const auto shown = quoted (file.getFullPathName().toStdString());
        const auto contents = files::RegularFileContents::read (file, maximumSize);
        Reading reading;

        // Every outcome other than read ends the reading with an error that names the file and
        // leaves the warnings empty.
        switch (contents.outcome)
        {
            case files::RegularFileContents::Outcome::read:
                break;
            case files::RegularFileContents::Outcome::missing:
                reading.error = "preset " + shown + " does not exist";
                return reading;
            case files::RegularFileContents::Outcome::unopenable:
                reading.error = "cannot read preset " + shown;
                return reading;
            case files::RegularFileContents::Outcome::notRegular:
                reading.error = "preset " + shown + " is " + contents.kind + ", not a file";
                return reading;
            case files::RegularFileContents::Outcome::tooLarge:
                // maximumSize is 64 * 1024 bytes, so the message says 64 KiB.
                reading.error = "preset " + shown + " is larger than " + std::to_string (maximumSize / 1024)
                              + " KiB, too large for a preset";
                return reading;
        }

        const auto* const bytes = static_cast<const char*> (contents.bytes.getData());
        const auto size = contents.bytes.getSize();

        // Checked before conversion, so bytes that are not UTF-8 are refused as damaged instead of
        // being turned into different text.
        if (! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        {
            reading.error = "preset " + shown + " is damaged: it is not UTF-8 text";
            return reading;
        }

        return parse (juce::String::fromUTF8 (bytes, static_cast<int> (size)), shown,
                      file.getFileNameWithoutExtension().toStdString());
    }

    PresetFile::Reading PresetFile::parse (const juce::String& text, const std::string& shownName,
                                           const std::string& fallbackName)
    {
        Reading reading;
        // Every refusal goes through here: it clears the warnings gathered so far, so a refused
        // reading carries only its one-line error, and it returns a copy of the reading for parse
        // to return.
        const auto refuse = [&reading, &shownName] (const std::string& reason)
        {
            reading.error = "preset " + shownName + " " + reason;
            reading.warnings.clear();
            return reading;
        };

        juce::var document;

        if (const auto parsed = juce::JSON::parse (text, document); parsed.failed())
            return refuse ("is damaged: " + parsed.getErrorMessage().toStdString());

        auto* const root = document.getDynamicObject();

        // An array or a scalar at the top level is refused as not an object.
        if (root == nullptr || document.isArray())
            return refuse ("is damaged: it is not a JSON object");

        const auto& format = root->getProperty ("format");

        if (! format.isString() || format.toString() != formatName)
            return refuse ("is not a Velthorn preset (its \"format\" is not \"" + std::string (formatName) + "\")");

        const auto& version = root->getProperty ("version");

        // The version must be a whole number: 1.5 is refused as no version, while 2 passes here
        // and is refused next as a version this program does not read.
        if (! isNumber (version) || static_cast<double> (version) != std::floor (static_cast<double> (version)))
            return refuse ("has no version number");

        if (static_cast<double> (version) != currentVersion)
            return refuse ("is version " + juce::String (static_cast<double> (version)).toStdString()
                           + "; this program reads version " + std::to_string (currentVersion));

        auto& preset = reading.preset;
        // The fallback name stands unless "name" is present and not blank after trimming; a blank
        // or non-text name warns and keeps the fallback, while an absent one passes silently.
        preset.name = fallbackName;

        if (root->hasProperty ("name"))
        {
            const auto& name = root->getProperty ("name");

            if (name.isString() && name.toString().trim().isNotEmpty())
                preset.name = name.toString().trim().toStdString();
            else
                reading.warnings.push_back ("preset " + shownName + ": its \"name\" is not a text; called '"
                                            + fallbackName + "'");
        }

        const auto& controlValues = root->getProperty ("controls");
        auto* const controlObject = controlValues.getDynamicObject();

        if (controlObject == nullptr || controlValues.isArray())
            return refuse ("has no \"controls\" object");

        // Controls start at their defaults, so any control the file leaves out keeps its default;
        // given records which positions the file set, for the missing-control warnings below.
        preset.controls = Preset::defaultControls();
        std::array<bool, table::numControls> given {};

        for (const auto& property : controlObject->getProperties())
        {
            const auto id = property.name.toString().toStdString();
            const auto position = table::positionOfId (id);

            if (position < 0)
            {
                reading.warnings.push_back ("preset " + shownName + ": unknown control '" + id + "' skipped");
                continue;
            }

            // One non-numeric or NaN control value refuses the whole preset, even after other
            // controls were accepted.
            if (! isNumber (property.value) || std::isnan (static_cast<double> (property.value)))
                return refuse ("is damaged: control '" + id + "' is not a number");

            const auto& control = table::table[static_cast<std::size_t> (position)];
            std::string changed;
            preset.controls[static_cast<std::size_t> (position)] = storedValue (control, static_cast<double> (property.value),
                                                                                changed);
            given[static_cast<std::size_t> (position)] = true;

            if (! changed.empty())
                reading.warnings.push_back ("preset " + shownName + ": control '" + id + "' " + changed);
        }

        // For example, a file that gives every control but one yields a single warning naming that
        // control and its default, printed by shortest.
        for (std::size_t i = 0; i < table::numControls; ++i)
            if (! given[i])
                reading.warnings.push_back ("preset " + shownName + ": control '" + table::table[i].id
                                            + "' missing; its default " + shortest (table::table[i].defaultValue)
                                            + " used");

        if (root->hasProperty ("quality"))
        {
            const auto& quality = root->getProperty ("quality");

            if (! isNumber (quality) || std::isnan (static_cast<double> (quality)))
                return refuse ("is damaged: its \"quality\" is not a number");

            const auto factor = static_cast<double> (quality);

            // The range test comes before the int cast, so a huge value is never converted beyond
            // int's range; 3 or 16 warn and leave the quality at 1, and an absent quality stays 1
            // silently.
            if (factor == std::floor (factor) && factor >= 1.0 && factor <= 8.0
                && Preset::isSupportedQuality (static_cast<int> (factor)))
                preset.quality = static_cast<int> (factor);
            else
                reading.warnings.push_back ("preset " + shownName + ": quality " + juce::String (factor).toStdString()
                                            + " is not 1, 2, 4 or 8; 1 used");
        }

        // Unknown top-level entries are only warned of, after everything else is read, so they
        // come last among the warnings.
        for (const auto& property : root->getProperties())
        {
            const auto key = property.name.toString();

            if (key != "format" && key != "version" && key != "name" && key != "controls" && key != "quality")
                reading.warnings.push_back ("preset " + shownName + ": unknown entry '" + key.toStdString() + "' skipped");
        }

        return reading;
    }

    std::string PresetFile::toText (const Preset& preset)
    {
        std::string text = "{\n";
        text += "  \"format\": \"" + std::string (formatName) + "\",\n";
        text += "  \"version\": " + std::to_string (currentVersion) + ",\n";
        // The name goes through the JSON writer so that quotes or backslashes in it are escaped
        // into valid JSON.
        text += "  \"name\": " + juce::JSON::toString (juce::var (juce::String::fromUTF8 (preset.name.c_str())), true).toStdString()
              + ",\n";
        text += "  \"controls\": {\n";

        // Controls go out in table order, the last one without a trailing comma, and parse reads
        // them back as the same floats.
        for (std::size_t i = 0; i < table::numControls; ++i)
            text += "    \"" + std::string (table::table[i].id) + "\": " + shortest (preset.controls[i])
                  + (i + 1 < table::numControls ? ",\n" : "\n");

        text += "  },\n";
        text += "  \"quality\": " + std::to_string (preset.quality) + "\n";
        text += "}\n";
        return text;
    }

    std::string PresetFile::write (const Preset& preset, const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        std::unique_ptr<PendingOutputFile> pending;

        // A failure to set up the pending file is returned as it is, and nothing is written.
        if (auto error = PendingOutputFile::create (path, pending, "preset"); ! error.empty())
            return error;

        const auto text = toText (preset);

        bool written = false;

        {
            // Gone before the file is committed or given up, with its buffer written out.
            const auto stream = pending->createStream();
            written = stream->write (text.data(), text.size());
        }

        // Only a complete write is committed; otherwise the pending file is abandoned and the
        // reason is returned.
        return written ? pending->commit() : pending->abandon ("the write failed");
    }
}
