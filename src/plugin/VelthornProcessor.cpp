#include "VelthornProcessor.h"

#include "FactoryPresets.h"
#include "PluginState.h"
#include "PresetLibrary.h"
#include "VelthornEditor.h"

#include <cmath>
#include <optional>

using velthorn::engine::AudioMidiHandler;

namespace velthorn::plugin
{
    namespace
    {
        using Table = PluginParameterTable;

        constexpr int hostUpdateIntervalMs = 20;

        // The buses: one input and one output, each mono or stereo.
        constexpr int maximumChannels = 2;

        bool isMonoOrStereo (const juce::AudioChannelSet& set)
        {
            return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
        }

        // The app's list: the factory presets, then the user's preset folder.
        // A file that cannot be read is left out, as in the app's menu.
        presets::PresetList userPresetList()
        {
            presets::PresetList list;
            std::vector<std::string> problems;
            std::vector<std::string> warnings;

            if (const auto folder = presets::PresetLibrary::defaultUserFolder(); folder.isDirectory())
                if (auto error = list.addFolder (folder, problems, warnings); ! error.empty())
                    problems.push_back (std::move (error));

            for ([[maybe_unused]] const auto& problem : problems)
                DBG ("Velthorn: preset not listed: " << problem);

            return list;
        }
    }

    VelthornProcessor::VelthornProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, engine, wrapperType != wrapperType_LV2),
          factoryPresets (presets::FactoryPresets::all()),
          currentProgram (static_cast<int> (factoryPresets.size()))
    {
        bypassEngine.setParameter (Table::entries()[static_cast<size_t> (Table::masterSwitchPosition)].engineIndex, 0.0f);

        // The quality may change while the host plays: every factor is made
        // ready when playing starts, so a change needs no allocation.
        engine.prepareEveryOversampling (true);
        auto qualityParameter = std::make_unique<QualityParameter>();
        quality = qualityParameter.get();
        addParameter (qualityParameter.release());
        quality->addListener (this);

        for (int i = 0; i < Table::numParameters; ++i)
            lastPushed[static_cast<size_t> (i)] = parameters.engineValue (i);

        // Read here, once, as the app reads it at its start.
        setProgramChangeList (userPresetList());

        startTimer (hostUpdateIntervalMs);
    }

    VelthornProcessor::~VelthornProcessor()
    {
        quality->removeListener (this);
        stopTimer();
    }

    void VelthornProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
    {
        pushedQuality = quality->getFactor();
        engine.setOversampling (pushedQuality);
        engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
        bypassEngine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
        bypassDelay.prepare (maximumChannels, AudioMidiHandler::latencyForOversampling (8));
        setLatencySamples (AudioMidiHandler::latencyForOversampling (pushedQuality));
    }

    void VelthornProcessor::releaseResources()
    {
        engine.release();
        bypassEngine.release();
    }

    bool VelthornProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1
            && isMonoOrStereo (layouts.getMainInputChannelSet())
            && isMonoOrStereo (layouts.getMainOutputChannelSet());
    }

    void VelthornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedNoDenormals noDenormals;
        pushParameterChanges();

        // Every MIDI event acts from the sample it lands on: the engine cuts the
        // block there, as it does for the renderer. The meter shows the whole
        // block's peak, as in the app.
        runEngine (engine, buffer, midi);

        if (! midi.isEmpty())
        {
            pullEngineChanges();
            followProgramSwitches();
        }
    }

    void VelthornProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedNoDenormals noDenormals;
        pushParameterChanges();

        // The controls keep following MIDI while the host bypasses the plugin:
        // the engine takes the block's MIDI in order with no samples to run,
        // so a Program Change switches here too, before the control changes
        // that follow it (given outside a block it would wait for the next one
        // the engine runs, and undo them).
        if (! midi.isEmpty())
        {
            engine.process (nullptr, 0, nullptr, 0, 0, midi);
            pullEngineChanges();
            followProgramSwitches();
        }

        runEngine (bypassEngine, buffer, {});

        // As late as the chain would be, so the host's compensation holds.
        const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels(), maximumChannels);
        bypassDelay.process (buffer, numOutputs, 0, buffer.getNumSamples(),
                             AudioMidiHandler::latencyForOversampling (pushedQuality));
    }

    void VelthornProcessor::runEngine (AudioMidiHandler& target, juce::AudioBuffer<float>& buffer,
                                       const juce::MidiBuffer& midi) noexcept
    {
        const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), maximumChannels);
        const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels(), maximumChannels);
        const int numSamples = buffer.getNumSamples();

        // The engine reads all of a chunk's inputs before it writes any output,
        // so the host's buffer can be both.
        std::array<const float*, maximumChannels> inputs {};
        std::array<float*, maximumChannels> outputs {};

        for (int channel = 0; channel < numInputs; ++channel)
            inputs[static_cast<size_t> (channel)] = buffer.getReadPointer (channel);

        for (int channel = 0; channel < numOutputs; ++channel)
            outputs[static_cast<size_t> (channel)] = buffer.getWritePointer (channel);

        target.process (inputs.data(), numInputs, outputs.data(), numOutputs, numSamples, midi);

        // Channels beyond the output bus (a mono output over a stereo input)
        // carry nothing out of the plugin.
        for (int channel = numOutputs; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, numSamples);
    }

    void VelthornProcessor::pushParameterChanges() noexcept
    {
        // The engine starts its chain afresh at the new factor with its next block.
        if (const int factor = quality->getFactor(); factor != pushedQuality)
        {
            engine.setOversampling (factor);
            pushedQuality = factor;
        }

        for (int i = 0; i < Table::numParameters; ++i)
        {
            const auto value = parameters.engineValue (i);
            auto& last = lastPushed[static_cast<size_t> (i)];

            if (std::isnan (value))
            {
                // A host's NaN is no value: the engine keeps the one it has, and
                // the parameter, which would otherwise go on holding the NaN (and
                // write it into the project), is put back to it; the host hears
                // of that as of a MIDI change.
                const auto kept = Table::readEngine (engine, Table::entries()[static_cast<size_t> (i)]);
                parameters.setQuietly (i, kept);
                last = kept;
                tellHostFromAudioThread (i);
            }
            else if (value != last)
            {
                engine.setParameter (Table::entries()[static_cast<size_t> (i)].engineIndex, value);
                last = value;
            }
        }
    }

    void VelthornProcessor::pullEngineChanges() noexcept
    {
        for (int i = 0; i < Table::numParameters; ++i)
        {
            const auto index = static_cast<size_t> (i);
            const auto value = Table::readEngine (engine, Table::entries()[index]);

            if (value != lastPushed[index])
            {
                parameters.setQuietly (i, value);
                lastPushed[index] = value;
                tellHostFromAudioThread (i);
            }
        }
    }

    void VelthornProcessor::tellHostFromAudioThread (int position) noexcept
    {
        // The VST3 wrapper takes a change it hears of on the audio thread into
        // the block's output parameter changes, the way VST3 has a processor
        // report one. Heard of on the message thread, it would be an edit of
        // the user's, which the host plays back into a later block - over any
        // automation of that parameter it held for that block meanwhile. It
        // takes only the framework's listener lock, which nothing holds while
        // the host plays. The other formats hear of it from the message thread.
        if (wrapperType == wrapperType_VST3)
        {
            auto& parameter = parameters.at (position);
            parameter.sendValueChangedMessageToListeners (parameter.getValue());
            return;
        }

        hostNeedsTelling[static_cast<size_t> (position)].store (true, std::memory_order_release);
    }

    void VelthornProcessor::followProgramSwitches() noexcept
    {
        const auto switches = engine.programSwitches();

        if (switches.count == programSwitchesSeen)
            return;

        programSwitchesSeen = switches.count;

        // A user preset is no program of the host's; the one last chosen stays.
        if (switches.entry >= 0 && static_cast<size_t> (switches.entry) < factoryPresets.size())
        {
            currentProgram.store (switches.entry, std::memory_order_relaxed);
            programNeedsTelling.store (true, std::memory_order_release);
        }
    }

    int VelthornProcessor::getNumPrograms()
    {
        return static_cast<int> (factoryPresets.size()) + 1;
    }

    int VelthornProcessor::defaultProgram() const noexcept
    {
        return static_cast<int> (factoryPresets.size());
    }

    const juce::String VelthornProcessor::getProgramName (int index)
    {
        if (index == defaultProgram())
            return "Default";

        if (index < 0 || static_cast<size_t> (index) >= factoryPresets.size())
            return {};

        return juce::String::fromUTF8 (factoryPresets[static_cast<size_t> (index)].name.c_str());
    }

    void VelthornProcessor::setCurrentProgram (int index)
    {
        if (index < 0 || index > defaultProgram())
            return;

        const auto& controls = index == defaultProgram() ? defaultControls
                                                         : factoryPresets[static_cast<size_t> (index)].controls;

        for (int i = 0; i < Table::numParameters; ++i)
        {
            // The engine first: should the audio thread take MIDI into the
            // parameter meanwhile, it then takes this value, or the next block
            // pushes the parameter's value over it. Either way both end up
            // with the preset's. lastPushed is the audio thread's alone.
            const auto position = static_cast<size_t> (i);
            engine.setParameter (Table::entries()[position].engineIndex, controls[position]);
            parameters.setQuietly (i, controls[position]);
            hostNeedsTelling[position].store (true, std::memory_order_release);
        }

        currentProgram.store (index, std::memory_order_relaxed);
        programNeedsTelling.store (true, std::memory_order_release);
    }

    void VelthornProcessor::setZoom (float newZoom) noexcept
    {
        zoom.store (EditorZoom::clamped (newZoom), std::memory_order_relaxed);
    }

    void VelthornProcessor::setProgramChangeList (const presets::PresetList& list)
    {
        engine.setPrograms (list.controlValues());
    }

    void VelthornProcessor::timerCallback()
    {
        reportLatency();

        for (int i = 0; i < Table::numParameters; ++i)
        {
            if (hostNeedsTelling[static_cast<size_t> (i)].exchange (false, std::memory_order_acquire))
            {
                auto& parameter = parameters.at (i);
                parameter.sendValueChangedMessageToListeners (parameter.getValue());
            }
        }

        // After the parameters, so that a host that reads them all again on
        // hearing of the program finds the preset's values.
        if (programNeedsTelling.exchange (false, std::memory_order_acquire))
            updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }

    void VelthornProcessor::reportLatency()
    {
        setLatencySamples (AudioMidiHandler::latencyForOversampling (quality->getFactor()));
    }

    void VelthornProcessor::parameterValueChanged (int, float)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            reportLatency();
    }

    void VelthornProcessor::setFromEditor (int engineIndex, float value)
    {
        const auto position = Table::positionForEngineIndex (engineIndex);

        // The panel never sends a NaN, but if it did, the value would stay.
        if (position < 0 || std::isnan (value))
            return;

        engine.setParameter (engineIndex, value);
        parameters.at (position).setValueNotifyingHost (parameters.normalisedFor (position, value));
    }

    void VelthornProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        PluginState::Values values {};

        for (int i = 0; i < Table::numParameters; ++i)
        {
            // A NaN that a host set since the last block is not the value: the
            // engine's is.
            const auto index = static_cast<size_t> (i);
            const auto value = parameters.engineValue (i);
            values[index] = std::isnan (value) ? Table::readEngine (engine, Table::entries()[index]) : value;
        }

        // An exception must not leave the plugin into the host. Should memory
        // run out, the host stores nothing, which reads back as no state.
        try
        {
            destData = PluginState::write (values, quality->getFactor(), getCurrentProgram(), getZoom());
        }
        catch (...)
        {
            destData.reset();
        }
    }

    void VelthornProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        PluginState::Values defaults {};

        for (int i = 0; i < Table::numParameters; ++i)
            defaults[static_cast<size_t> (i)] = parameters.defaultValue (i);

        // An exception must not leave the plugin into the host: a state that
        // cannot be read for want of memory is refused like a damaged one.
        // Nothing is applied before the whole state has been read.
        std::optional<PluginState::Values> values;
        std::optional<int> factor;
        std::optional<int> program;
        std::optional<float> storedZoom;

        try
        {
            values = PluginState::read (data, sizeInBytes, defaults);
            factor = PluginState::readOversampling (data, sizeInBytes);
            program = PluginState::readProgram (data, sizeInBytes, getNumPrograms(), defaultProgram());
            storedZoom = PluginState::readZoom (data, sizeInBytes);
        }
        catch (...)
        {
            return;
        }

        if (! values.has_value())
            return;

        // The new latency is reported at once from the message thread (see
        // parameterValueChanged), else by the timer.
        if (factor.has_value())
            quality->setValueNotifyingHost (quality->normalisedFor (*factor));

        for (int i = 0; i < Table::numParameters; ++i)
        {
            const auto value = (*values)[static_cast<size_t> (i)];
            engine.setParameter (Table::entries()[static_cast<size_t> (i)].engineIndex, value);
            parameters.at (i).setValueNotifyingHost (parameters.normalisedFor (i, value));
        }

        // The program it was saved with, which names the sound but does not
        // set it: the values above are the sound, whatever moved since the
        // program was chosen. A host that restores its program parameter
        // after the state then finds it chosen already and changes nothing.
        if (program.has_value())
        {
            currentProgram.store (*program, std::memory_order_relaxed);
            programNeedsTelling.store (true, std::memory_order_release);
        }

        // The window opens at the project's zoom; one open now keeps its size
        // until it is opened again, since the host may be loading the state on
        // a thread of its own.
        if (storedZoom.has_value())
            setZoom (*storedZoom);
    }

    juce::AudioProcessorParameter* VelthornProcessor::getBypassParameter() const
    {
        if (! parameters.masterIsBypass())
            return nullptr;

        return &parameters.at (Table::masterSwitchPosition);
    }

    juce::AudioProcessorEditor* VelthornProcessor::createEditor()
    {
        return new VelthornEditor (*this);
    }
}
