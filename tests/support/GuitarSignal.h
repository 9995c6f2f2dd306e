#pragma once

#include <vector>

namespace testsupport
{
    // Any thread: a guitar's DI as the level and switch measurements play it:
    // plucked notes, each a stack of harmonics falling 6 dB an octave up to
    // 5 kHz and dying away, one every quarter second for `playedSeconds`, then
    // `ringSeconds` of silence for what rings on.
    std::vector<float> pluckedNotes (double sampleRate, double playedSeconds = 4.0, double ringSeconds = 1.0);
}
