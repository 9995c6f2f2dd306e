#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace velthorn::app
{
    // The single fixed-size main window; its content is the main panel. Closing it
    // quits the application. Message thread only.
    class MainAppWindow final : public juce::DocumentWindow
    {
    public:
        // oversampling: the factor the engine runs its chain at (see
        // AudioMidiHandler); the preset to start with (see MainComponent).
        explicit MainAppWindow (int oversampling = 1, const std::string& startPreset = {}, bool presetSetsQuality = false);
        ~MainAppWindow() override;

        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
    };
}
