#pragma once

#include "AudioMidiHandler.h"
#include "EditorZoom.h"
#include "HostParameters.h"
#include "LatencyDelay.h"
#include "Preset.h"
#include "PresetList.h"
#include "QualityParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace velthorn::plugin
{
    // Velthorn as a plugin: the app's engine run by a host instead of an audio
    // device. Inputs (mono or stereo) are summed to mono by the engine and the
    // result goes to every output (mono or stereo), with no latency at 1x.
    //
    // An 18th parameter, "Quality", runs the chain oversampled (2x, 4x, 8x). It
    // is not automatable: a change takes effect at the start of the next block,
    // where the chain starts afresh as after a device restart (every factor is
    // prepared in prepareToPlay, so nothing is allocated then), and the latency
    // the host compensates becomes the resampler's delay: reported at once when
    // the change comes from the message thread (a host's parameter window, a
    // project being loaded), otherwise from the message thread within 20 ms. A
    // host's bypass is delayed to match.
    //
    // The 17 host parameters and the engine hold the same values:
    //   - host automation (a parameter's value) reaches the engine at the start
    //     of the next block;
    //   - a MIDI control change goes through the engine's own MIDI mapping at its
    //     sample position; the parameter then takes the engine's new value at
    //     once and the host is told: a VST3 host in the block's output
    //     parameter changes, any other from the message thread within 20 ms;
    //   - the editor writes the engine and the parameter together.
    //
    // The programs a host lists are the five factory presets, in their fixed
    // order (Clean, Crunch, High-Gain Lead, Wah Funk, Ambient Echo), numbered
    // as a Program Change selects them, then "Default", the sound a fresh
    // instance starts with, which is its program until another is chosen (so
    // that a host asked for Clean first has a change to pass on). Choosing
    // one sets every control, engine and parameter together; the quality
    // stays, since a new factor would restart the chain. A MIDI Program Change
    // in a block's MIDI switches at its sample to an entry of the app's list:
    // the factory presets, then the user's preset folder sorted by name (as
    // read when the processor was made, or as the editor's Presets menu last
    // read it), the bank chosen with Bank Select LSB (CC 32); CC 0 stays the
    // distortion's switch. The parameters follow as for a control change, and
    // so does the current program when the entry is a factory preset; the
    // host hears of it from the message thread within 20 ms.
    class VelthornProcessor final : public juce::AudioProcessor,
                                    private juce::Timer,
                                    private juce::AudioProcessorParameter::Listener
    {
    public:
        // Message thread.
        VelthornProcessor();
        // Message thread.
        ~VelthornProcessor() override;

        // Called by the host, never during processBlock.
        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        // Called by the host, never during processBlock.
        void releaseResources() override;
        // Called by the host when choosing buses, never during processBlock.
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

        // Only single precision is processed; the host converts.
        using juce::AudioProcessor::processBlock;
        using juce::AudioProcessor::processBlockBypassed;

        // Audio thread: allocates nothing and takes no lock (but, in a VST3
        // host after a MIDI control change, the framework's parameter
        // listener locks, which nothing holds while the host plays).
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        // Audio thread: for a host that bypasses the plugin without a bypass
        // parameter (LV2's "enabled" port): the summed input to every output.
        void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

        // Message thread.
        juce::AudioProcessorEditor* createEditor() override;
        // Any thread.
        bool hasEditor() const override { return true; }

        // Any thread.
        const juce::String getName() const override { return "Velthorn"; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        bool isMidiEffect() const override { return false; }
        // Any thread: the longest echo loop; further echoes decay by the amount.
        double getTailLengthSeconds() const override { return 1.0; }

        // Any thread: the factory presets, then "Default".
        int getNumPrograms() override;
        // Any thread: the program last chosen by the host or by a MIDI Program
        // Change of a factory preset (or read from a state); "Default" at the
        // start.
        int getCurrentProgram() override { return currentProgram.load (std::memory_order_relaxed); }
        // Any thread, the audio thread included (the VST3 wrapper may call it
        // there): allocates nothing and takes no lock. Sets every control to
        // the preset's value, the engine and the host parameters together, so
        // that a state taken right after holds the preset; the host is told
        // from the message thread. An index out of range changes nothing.
        void setCurrentProgram (int index) override;
        // Any thread: the preset's name, or an empty string out of range.
        const juce::String getProgramName (int index) override;
        // Any thread: the factory presets keep their names.
        void changeProgramName (int, const juce::String&) override {}

        // Message thread (or the host's state thread), never during processBlock
        // on the same instance in the hosts this was tried with; it reads and
        // writes only atomics, so either way is safe. Neither throws. A state
        // that is damaged, not Velthorn's or beyond what a state can need is
        // refused and the current values stay (see PluginState).
        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        // Any thread. The master switch where the format has a bypass parameter
        // (see HostParameters); none for LV2, whose wrapper would rewrite it from
        // its "enabled" port on every block and so undo MIDI and automation.
        juce::AudioProcessorParameter* getBypassParameter() const override;

        // The engine the editor's panel mirrors and writes. Message thread.
        engine::AudioMidiHandler& getEngine() noexcept { return engine; }

        // The host parameters. Any thread.
        const HostParameters& getHostParameters() const noexcept { return parameters; }

        // The "Quality" parameter. Any thread.
        QualityParameter& getQualityParameter() const noexcept { return *quality; }

        // Message thread: what the editor calls when a control moves (the
        // engine's setParameter index and value): the engine and the parameter
        // change together and the host hears of it.
        void setFromEditor (int engineIndex, float value);

        // Message thread: the list MIDI Program Changes select from, from now
        // on. The editor's Presets menu hands over the list it shows, so that
        // its numbers are the ones a Program Change selects.
        void setProgramChangeList (const presets::PresetList& list);

        // The zoom of the plugin's window (see EditorZoom), kept in the state
        // so that the editor opens at it; no host parameter, and the audio
        // never reads it. Set from the message thread (the editor, when it is
        // resized); read there and by getStateInformation, on whichever thread
        // the host asks for the state.
        float getZoom() const noexcept { return zoom.load (std::memory_order_relaxed); }
        void setZoom (float newZoom) noexcept;

    private:
        // Audio thread: copies host parameter changes into the engine.
        void pushParameterChanges() noexcept;
        // Audio thread: takes what MIDI changed in the engine into the parameters.
        void pullEngineChanges() noexcept;
        // Audio thread: the host hears of a parameter the audio thread set: a
        // VST3 host in this block's output, any other from the timer.
        void tellHostFromAudioThread (int position) noexcept;
        // Audio thread: after MIDI, makes a Program Change of a factory preset
        // the current program.
        void followProgramSwitches() noexcept;
        // Any thread: the number of the "Default" program, after the factory presets.
        int defaultProgram() const noexcept;
        // Audio thread: runs an engine over the buffer with the block's MIDI.
        void runEngine (engine::AudioMidiHandler& target, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

        // Message thread: tells the host about values the audio thread changed.
        void timerCallback() override;

        // Message thread: reports the latency of the quality chosen.
        void reportLatency();

        // Any thread (the quality's listener): reports the new latency at once
        // when on the message thread; the timer does it otherwise.
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

        engine::AudioMidiHandler engine;
        // Runs only while a host bypasses the plugin: its master switch stays off,
        // so it passes the engine's own input sum.
        engine::AudioMidiHandler bypassEngine;
        HostParameters parameters;
        // Owned by the processor (added after the 17 table parameters).
        QualityParameter* quality = nullptr;
        // Audio thread only: the factor last handed to the engine.
        int pushedQuality = 1;
        // Sized in prepareToPlay; the bypass's delay, audio thread only.
        LatencyDelay bypassDelay;

        // Audio thread only: the value each parameter had when last copied.
        std::array<float, PluginParameterTable::numParameters> lastPushed {};
        // Set by the audio thread, cleared by the message thread.
        std::array<std::atomic<bool>, PluginParameterTable::numParameters> hostNeedsTelling {};

        // The host's programs, read before any audio runs (it is static data
        // read once, so the audio thread only ever reads it).
        const std::vector<presets::Preset>& factoryPresets;
        const presets::Preset::Controls defaultControls = presets::Preset::defaultControls();
        std::atomic<int> currentProgram;
        // Set by whoever changes the program, cleared by the message thread.
        std::atomic<bool> programNeedsTelling { false };
        // Audio thread only: the engine's count of Program Changes last seen.
        uint32_t programSwitchesSeen = 0;

        // Within EditorZoom's limits.
        std::atomic<float> zoom { EditorZoom::standard };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelthornProcessor)
    };
}
