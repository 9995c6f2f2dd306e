#include "DeviceList.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

namespace velthorn::app
{
    namespace
    {
        std::vector<std::string> namesOf (const juce::StringArray& names)
        {
            std::vector<std::string> result;

            for (const auto& name : names)
                result.push_back (name.toStdString());

            return result;
        }
    }

    void DeviceList::print (std::FILE* out)
    {
        // The device types need the message thread the framework sets up
        // (COM on Windows); it ends with this scope, before the process does.
        const juce::ScopedJuceInitialiser_GUI framework;
        std::fputs (format (scan()).c_str(), out);
        std::fflush (out);
    }

    std::string DeviceList::format (const std::vector<DeviceType>& types)
    {
        std::string text;

        for (const auto& type : types)
        {
            text += type.name + "\n";

            for (const auto& input : type.inputs)
                text += "  input: " + input + "\n";

            for (const auto& output : type.outputs)
                text += "  output: " + output + "\n";

            if (type.inputs.empty() && type.outputs.empty())
                text += "  no devices\n";
        }

        return text;
    }

    std::vector<DeviceList::DeviceType> DeviceList::scan()
    {
        // The same types, in the same order, as the app's device manager
        // creates for Audio Settings.
        juce::AudioDeviceManager manager;
        juce::OwnedArray<juce::AudioIODeviceType> types;
        manager.createAudioDeviceTypes (types);

        std::vector<DeviceType> result;

        for (auto* type : types)
        {
            type->scanForDevices();
            result.push_back ({ type->getTypeName().toStdString(),
                                namesOf (type->getDeviceNames (true)),
                                namesOf (type->getDeviceNames (false)) });
        }

        return result;
    }
}
