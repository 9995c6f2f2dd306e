/*
 * Forwards each device callback unchanged to the target. Only the audio callback is counted, and
 * it is counted before it is passed on, so the counter rises even while the target is still
 * running.
 */
#include "CountingAudioCallback.h"

namespace velthorn::app
{
    CountingAudioCallback::CountingAudioCallback (juce::AudioIODeviceCallback& targetToCall)
        : target (targetToCall)
    {
    }

    void CountingAudioCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                  float* const* outputChannelData, int numOutputChannels,
                                                                  int numSamples, const juce::AudioIODeviceCallbackContext& context)
    {
        // Relaxed ordering is enough because readers only compare successive counts, not other
        // data. The uint32_t wraps to 0 after 2^32 callbacks.
        callbacks.fetch_add (1, std::memory_order_relaxed);
        target.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                                 numSamples, context);
    }

    void CountingAudioCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
    {
        target.audioDeviceAboutToStart (device);
    }

    void CountingAudioCallback::audioDeviceStopped()
    {
        target.audioDeviceStopped();
    }

    void CountingAudioCallback::audioDeviceError (const juce::String& errorMessage)
    {
        target.audioDeviceError (errorMessage);
    }
}
