#pragma once

#include "AudioMidiHandler.h"
#include "CachedEffectChain.h"

// The tests' look inside an engine: the state and the chain of the run it
// has prepared, null while none is. Nothing but the tests reaches them.
struct EngineProbe
{
    static const velthorn::dsp::EffectState* state (const velthorn::engine::AudioMidiHandler& engine) noexcept { return engine.effectState.get(); }
    static const velthorn::dsp::CachedEffectChain* chain (const velthorn::engine::AudioMidiHandler& engine) noexcept { return engine.effectChain.get(); }
};
