/*
 * Forwards the plugin's table questions to the shared control table, so positions and IDs come
 * from one place.
 */
#include "PluginParameterTable.h"

using velthorn::engine::AudioMidiHandler;

namespace velthorn::plugin
{
    namespace controls = velthorn::controls;

    const std::array<PluginParameterTable::Entry, controls::numControls>& PluginParameterTable::entries() noexcept
    {
        return controls::table;
    }

    int PluginParameterTable::positionForEngineIndex (int engineIndex) noexcept
    {
        return controls::positionOfIndex (engineIndex);
    }

    int PluginParameterTable::positionForId (const char* id) noexcept
    {
        // A null id finds nothing, just as an unknown one does.
        return id != nullptr ? controls::positionOfId (id) : -1;
    }

    float PluginParameterTable::readEngine (const AudioMidiHandler& engine, const Entry& entry) noexcept
    {
        // The engine's controls are read by table position, so the entry's engine index is turned
        // into its position first.
        return engine.controlValue (static_cast<std::size_t> (controls::positionOfIndex (entry.engineIndex)));
    }
}
