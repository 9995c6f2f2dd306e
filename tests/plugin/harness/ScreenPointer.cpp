/*
 * Drags the X pointer by running xdotool once, with one command line of press, stepped moves and
 * release, and throws when xdotool cannot start or exits nonzero.
 */
#include "ScreenPointer.h"

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace harness
{
    void ScreenPointer::drag (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        // One xdotool run, so that nothing of ours comes between the press,
        // the moves and the release.
        juce::StringArray command { "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" };
        steps = juce::jmax (1, steps);

        // Step i lands at from + (to - from) * i / steps in integer arithmetic, so the last step
        // is exactly `to`: from y 0 to -30 in 6 steps goes -5, -10 and on to -30.
        for (int i = 1; i <= steps; ++i)
            command.addArray ({ "mousemove", juce::String (from.x + (to.x - from.x) * i / steps),
                                juce::String (from.y + (to.y - from.y) * i / steps) });

        command.addArray ({ "mouseup", "1" });

        juce::ChildProcess xdotool;

        if (! xdotool.start (command))
            throw std::runtime_error ("cannot start " + command.joinIntoString (" ").toStdString());

        // Reading all output waits for xdotool to end, so the exit code below is final.
        const auto output = xdotool.readAllProcessOutput();

        if (xdotool.getExitCode() != 0)
            throw std::runtime_error (command.joinIntoString (" ").toStdString() + " failed: " + output.toStdString());
    }
}
