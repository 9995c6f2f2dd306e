/*
 * Hands the device's and MIDI inputs' events straight to the engine: a device start prepares it at
 * the device's rate and block size, each block goes to process unchanged, a stop releases it, and
 * each MIDI message is passed on as it arrives.
 */
#include "EngineDeviceCallback.h"

using velthorn::engine::AudioMidiHandler;

namespace velthorn::app
{
    EngineDeviceCallback::EngineDeviceCallback (AudioMidiHandler& engineToDrive)
        : engine (engineToDrive)
    {
    }

    void EngineDeviceCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                 float* const* outputChannelData, int numOutputChannels,
                                                                 int numSamples, const juce::AudioIODeviceCallbackContext&)
    {
        engine.process (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
    }

    void EngineDeviceCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
    {
        // Without a device the engine is prepared at rate 0 and block size 0.
        const auto rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
        const auto blockSize = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
        engine.prepare (rate, blockSize);
    }

    void EngineDeviceCallback::audioDeviceStopped()
    {
        engine.release();
    }

    void EngineDeviceCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
    {
        // The source input is dropped, so messages from every input reach the engine alike.
        engine.handleMidi (message);
    }
}
