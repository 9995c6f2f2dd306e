/*
 * Draws one progress line on a C stream, overwriting it with a carriage return. update() records
 * the latest count and draws at most once per 100 ms; in whenSlow mode nothing appears until 500
 * ms after construction. finish() draws the last recorded count once more and ends the line, but
 * only in always mode or if a bar was already shown, so quick renders leave no output. Speed is
 * seconds of audio written divided by wall-clock seconds since construction.
 */
#include "ProgressMeter.h"

#include <algorithm>
#include <string>

namespace velthorn::render
{
    namespace
    {
        constexpr auto startDelay = std::chrono::milliseconds (500);
        constexpr auto redrawInterval = std::chrono::milliseconds (100);
        constexpr int barWidth = 30;
    }

    ProgressMeter::ProgressMeter (std::FILE* streamToUse, Mode modeToUse, double rate, int64_t total)
        : stream (streamToUse),
          mode (modeToUse),
          sampleRate (rate),
          totalSamples (total)
    {
    }

    void ProgressMeter::update (int64_t samplesDone)
    {
        // Recorded even when nothing is drawn, so finish can show the final count.
        lastDone = samplesDone;

        if (mode == Mode::off)
            return;

        const auto now = Clock::now();

        // Short renders finish before a bar would be any help.
        if (mode == Mode::whenSlow && now - started < startDelay)
            return;

        // The first draw is never throttled, because shown is still false.
        if (shown && now - lastDrawn < redrawInterval)
            return;

        lastDrawn = now;
        draw (samplesDone);
    }

    void ProgressMeter::finish()
    {
        // In always mode this draws even if update was never called, showing 0% or, with no total,
        // a full bar.
        if (mode == Mode::always || shown)
        {
            draw (lastDone);
            std::fputc ('\n', stream);
            std::fflush (stream);
        }
    }

    void ProgressMeter::draw (int64_t samplesDone)
    {
        shown = true;

        // A total of 0 shows a full bar rather than dividing by zero; counts past the total are
        // clamped to 100%.
        const auto fraction = totalSamples > 0 ? std::clamp (static_cast<double> (samplesDone) / static_cast<double> (totalSamples), 0.0, 1.0)
                                               : 1.0;
        // Example: 0.5 of a 30-wide bar gives 15 '#' followed by 15 '-'.
        const auto filled = static_cast<int> (fraction * barWidth);
        const std::string bar = std::string (static_cast<size_t> (filled), '#') + std::string (static_cast<size_t> (barWidth - filled), '-');

        const auto elapsed = std::chrono::duration<double> (Clock::now() - started).count();
        const auto audioSeconds = sampleRate > 0.0 ? static_cast<double> (samplesDone) / sampleRate : 0.0;

        // Example: 10 s of audio written in 2 s prints 5.0x; a zero elapsed time skips the speed
        // to avoid dividing by zero.
        if (elapsed > 0.0)
            std::fprintf (stream, "\r[%s] %3d%%  %.1fx real time ", bar.c_str(), static_cast<int> (fraction * 100.0), audioSeconds / elapsed);
        else
            std::fprintf (stream, "\r[%s] %3d%%", bar.c_str(), static_cast<int> (fraction * 100.0));

        std::fflush (stream);
    }
}
