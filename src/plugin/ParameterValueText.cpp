/*
 * Turns a stored value into the text a host shows, chosen by the parameter's unit, and parses
 * typed text back into a stored value. dB and Hz texts go through the parameter's mapping. The way
 * back undoes that mapping with its offset and scale and clamps the result to 0..1.
 */
#include "ParameterValueText.h"

#include "ParameterMapping.h"

#include <algorithm>
#include <cmath>

namespace velthorn::plugin
{
    namespace
    {
        using Unit = PluginParameterTable::Unit;

        float physicalValue (const PluginParameterTable::Entry& entry, float value)
        {
            // The wah's floor is part of what it does, so the text shows it too.
            if (entry.mapping == &velthorn::dsp::ParameterMapping::wahFrequency)
                return velthorn::dsp::ParameterMapping::wahFrequencyHz (value);

            // Entries without a mapping show the stored value itself.
            return entry.mapping != nullptr ? (*entry.mapping) (value) : value;
        }

        juce::String decibels (float db)
        {
            // One decimal, signed; a value that rounds to zero is plain "0.0".
            const auto tenths = std::round (static_cast<double> (db) * 10.0);

            // Testing the rounded tenths rather than db keeps -0.04 from showing as -0.0 dB.
            if (tenths == 0.0)
                return "0.0 dB";

            // Positive values get an explicit plus, so 16 gives "+16.0 dB"; negatives carry their
            // own minus.
            return (tenths > 0.0 ? "+" : "") + juce::String (tenths / 10.0, 1) + " dB";
        }

        float clampedUnit (double value)
        {
            // std::clamp passes NaN through, so any non-finite value becomes 0 here.
            if (! std::isfinite (value))
                return 0.0f;

            return static_cast<float> (std::clamp (value, 0.0, 1.0));
        }
    }

    juce::String ParameterValueText::toText (const PluginParameterTable::Entry& entry, float value)
    {
        switch (entry.unit)
        {
            case Unit::onOff:
                return value >= 1.0f ? "On" : "Off";

            case Unit::milliseconds:
            {
                // The echo loop never exceeds the one-second memory.
                const auto seconds = std::min (value, velthorn::dsp::ParameterMapping::maximumDelayTime);
                // The stored value is in seconds: 0.29 shows "290 ms".
                return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
            }

            case Unit::percent:
                return juce::String (juce::roundToInt (value * 100.0f)) + " %";

            case Unit::hertz:
                return juce::String (juce::roundToInt (physicalValue (entry, value))) + " Hz";

            case Unit::decibels:
                return decibels (physicalValue (entry, value));

            case Unit::plain:
                break;
        }

        // Plain values show the stored number with two decimals.
        return juce::String (value, 2);
    }

    float ParameterValueText::fromText (const PluginParameterTable::Entry& entry, const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (entry.unit == Unit::onOff)
        {
            const auto lower = trimmed.toLowerCase();
            // A number counts too, so "1" or "1.0" is on and "0.5" is off.
            return lower == "on" || lower == "true" || trimmed.getDoubleValue() >= 1.0 ? 1.0f : 0.0f;
        }

        // getDoubleValue reads the leading number and ignores the unit after it.
        const auto number = trimmed.getDoubleValue();

        switch (entry.unit)
        {
            // Milliseconds and percent divide back to the stored fraction: "290 ms" gives 0.29.
            case Unit::milliseconds: return clampedUnit (number / 1000.0);
            case Unit::percent:      return clampedUnit (number / 100.0);
            case Unit::hertz:
            case Unit::decibels:
                // Without a mapping, the number is taken as the stored value itself, as for plain.
                if (entry.mapping != nullptr)
                    return clampedUnit ((number - entry.mapping->offset) / entry.mapping->scale);
                break;
            case Unit::plain:
            case Unit::onOff:
                break;
        }

        return clampedUnit (number);
    }
}
