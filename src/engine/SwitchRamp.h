#pragma once

namespace velthorn::engine
{
    // Smooths the step a preset switch leaves in the output. A switch sets
    // every control at one sample, and the chain's output then jumps from the
    // old sound's waveform to the new one's: up to 10 dB beyond the largest
    // jump either sound makes on its own, heard as a click. The first sample
    // after the switch, which the chain's clippers still draw partly from the
    // old sound, goes on along the old waveform's last slope; from the next,
    // the output is offset by its jump from where the waveform was heading,
    // and the offset fades to nothing along a half cosine over 10 ms. After
    // that, and always without a switch, every sample passes untouched, to
    // the bit.
    //
    // Audio thread only, but prepare. No framework, no allocation.
    class SwitchRamp final
    {
    public:
        static constexpr double rampSeconds = 0.010;

        // Message thread, while no block runs: ramps of 10 ms at this rate
        // (the rate the output leaves at); forgets any ramp and the past output.
        void prepare (double sampleRate) noexcept;

        // Any thread. How many samples from a switch's own on may differ from
        // the new sound's unsmoothed output at this rate: the bridged one and
        // the ramp's.
        static int samplesSmoothed (double sampleRate) noexcept;

        // The next sample given to process is the first of a new sound.
        void switchBeforeNextSample() noexcept { switchPending = true; }

        // The output, in place: offset while a ramp runs. Remembers the last
        // two samples either way.
        void process (float* samples, int numSamples) noexcept;

        // Whether a ramp is running or about to start.
        bool isActive() const noexcept { return switchPending || bridging || position < length; }

    private:
        int length = 1;
        int position = 1;   // == length: no ramp
        bool switchPending = false;
        // The switch's first sample has been bridged; the offset is taken at the next.
        bool bridging = false;
        float correction = 0.0f;
        float last = 0.0f;
        float beforeLast = 0.0f;
    };
}
