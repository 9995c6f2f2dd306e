/*
 * Process entry: answers the command line itself, or else runs the registered application.
 */
#include "AppEntry.h"

#include <juce_events/juce_events.h>

using namespace velthorn::app;

int main (int argc, char* argv[])
{
    // A value means the options were answered or refused.
    if (const auto status = AppEntry::answerCommandLine (argc, argv); status.has_value())
        return *status;

    AppEntry::registerApplication();
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
