/*
 * Hands out the user's settings, from the configured file or, once leaveFileAlone has run, from a
 * file held in memory and never saved.
 */
#include "SettingsStore.h"

namespace velthorn::app
{
    JUCE_IMPLEMENT_SINGLETON (SettingsStore)

    SettingsStore::~SettingsStore()
    {
        clearSingletonInstance();
    }

    juce::PropertiesFile& SettingsStore::userSettings()
    {
        // Once it is set, the in-memory settings serve the rest of the run.
        if (inMemory != nullptr)
            return *inMemory;

        return *properties.getUserSettings();
    }

    void SettingsStore::leaveFileAlone()
    {
        // No file: nothing to read, and the framework saves nowhere.
        auto options = properties.getStorageParameters();
        options.doNotSave = true;
        inMemory = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
}
