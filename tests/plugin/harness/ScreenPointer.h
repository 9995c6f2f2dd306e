#pragma once

#include <juce_graphics/juce_graphics.h>

namespace harness
{
    // The X display's own pointer, moved by xdotool (XTEST): a plugin's
    // editor, which lives in the plugin's copy of the framework and in a
    // window of its own inside the host's, gets the press, the moves and the
    // release as real input events, as from a user's mouse. Linux only.
    class ScreenPointer final
    {
    public:
        // Test thread: presses the left button at `from` (screen pixels),
        // moves to `to` in `steps` even steps and releases there; the events
        // reach the server in order, before this returns. Throws when xdotool
        // fails. The editor sees them once the message loop runs.
        static void drag (juce::Point<int> from, juce::Point<int> to, int steps);
    };
}
