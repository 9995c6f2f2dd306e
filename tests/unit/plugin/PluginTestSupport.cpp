/*
 * Drives a VelthornProcessor the way a host does, for in-process tests. makeProcessor builds one
 * for a wrapper type, gives it a mono or stereo bus layout and prepares it. setFromHost sets
 * automation through the host parameter table. run then feeds planar input through processBlock,
 * cycling a list of block sizes, puts each timed MIDI event in the block that holds its sample,
 * and copies the outputs back. makeInput and randomBlockSizes give repeatable, seeded inputs and
 * block plans, and bitIdentical compares results bit for bit.
 */
#include "PluginTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using velthorn::plugin::VelthornProcessor;

namespace plugintest
{
    Channels makeInput (int numChannels, int numSamples, uint32_t seed, float level)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
        Channels channels (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples)));

        // Each channel's sine runs at (c + 1) times the base rate, so channel 1 differs from
        // channel 0. The noise comes from one generator drawn channel by channel, so the same seed
        // and channel count always give the same samples.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[static_cast<size_t> (c)][static_cast<size_t> (i)]
                    = level * (0.7f * std::sin (0.031f * static_cast<float> ((c + 1) * i)) + noise (rng));

        return channels;
    }

    std::unique_ptr<VelthornProcessor> makeProcessor (int inputs, int outputs, double rate, int maximumBlock,
                                                      juce::AudioProcessor::WrapperType wrapper)
    {
        // This sets the wrapper type only for the next processor constructed. It is reset to
        // Undefined afterwards so that later processors do not inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto processor = std::make_unique<VelthornProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const auto setFor = [] (int channels)
        {
            // Any count other than 1 gives stereo; for example, 3 gives stereo.
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (setFor (inputs));
        layout.outputBuses.add (setFor (outputs));

        // A rejected layout returns nullptr, so callers must check the result.
        if (! processor->setBusesLayout (layout))
            return nullptr;

        processor->setRateAndBufferSizeDetails (rate, maximumBlock);
        processor->prepareToPlay (rate, maximumBlock);
        return processor;
    }

    juce::RangedAudioParameter& parameterAt (VelthornProcessor& processor, int position)
    {
        return processor.getHostParameters().at (position);
    }

    void setFromHost (VelthornProcessor& processor, int position, float engineValue)
    {
        auto& parameter = parameterAt (processor, position);
        parameter.setValueNotifyingHost (processor.getHostParameters().normalisedFor (position, engineValue));
    }

    Channels run (juce::AudioProcessor& processor, const Channels& input, int numOutputs,
                  const std::vector<int>& blockSizes, const std::vector<TimedEvent>& events)
    {
        const int numInputs = static_cast<int> (input.size());
        const int total = input.empty() ? 0 : static_cast<int> (input.front().size());
        // The one buffer is both input and output, so it needs as many channels as the larger
        // side.
        const int bufferChannels = std::max (numInputs, numOutputs);
        // blockSizes must not be empty.
        const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());

        Channels output (static_cast<size_t> (numOutputs), std::vector<float> (static_cast<size_t> (total)));
        juce::AudioBuffer<float> buffer (bufferChannels, largest);
        juce::MidiBuffer midi;
        size_t nextEvent = 0;
        size_t nextSize = 0;

        for (int start = 0; start < total;)
        {
            // The last block is clipped to what remains: with total 1000 and sizes {512}, the
            // blocks are 512 and then 488.
            const int length = std::min (blockSizes[nextSize], total - start);
            nextSize = (nextSize + 1) % blockSizes.size();

            // avoidReallocating keeps the capacity of `largest`, so the loop does not allocate.
            buffer.setSize (bufferChannels, length, false, false, true);
            // Output channels beyond the inputs start at zero instead of holding the previous
            // block's output.
            buffer.clear();

            for (int c = 0; c < numInputs; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, length);

            midi.clear();

            // Events are taken in list order while their sample falls before this block's end.
            // Their offset is counted from the block's start: an event at 4096 with 4096-sample
            // blocks lands at offset 0 of the second block.
            for (; nextEvent < events.size() && events[nextEvent].sample < start + length; ++nextEvent)
                midi.addEvent (events[nextEvent].message, static_cast<int> (events[nextEvent].sample - start));

            processor.processBlock (buffer, midi);

            for (int c = 0; c < numOutputs; ++c)
                std::copy_n (buffer.getReadPointer (c), length, output[static_cast<size_t> (c)].data() + start);

            start += length;
        }

        return output;
    }

    std::vector<int> randomBlockSizes (int total, int largest, uint32_t seed)
    {
        std::mt19937 rng (seed);
        // Mostly small blocks, so that many boundaries fall inside the run.
        std::uniform_int_distribution<int> small (1, 64);
        std::uniform_int_distribution<int> any (1, largest);
        std::vector<int> sizes;

        // The loop stops once the sum reaches total, so the last size may overshoot it; run clips
        // that block.
        for (int sum = 0; sum < total;)
        {
            // About one block in four is drawn from 1..largest and the rest from 1..64. The % 4
            // uses a draw of its own.
            const int size = rng() % 4 == 0 ? any (rng) : small (rng);
            sizes.push_back (size);
            sum += size;
        }

        return sizes;
    }

    bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Comparing bytes means 0.0f and -0.0f differ while a NaN matches itself. Two empty
        // vectors are equal without calling memcmp.
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
    }
}
