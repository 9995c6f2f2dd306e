#include "VelthornEditor.h"

#include "AboutComponent.h"
#include "VelthornProcessor.h"

using velthorn::ui::AboutComponent;

namespace velthorn::plugin
{
    VelthornEditor::VelthornEditor (VelthornProcessor& p)
        : juce::AudioProcessorEditor (p),
          processor (p),
          panel (p.getEngine(), *this)
    {
        addAndMakeVisible (panel);
        setSize (800, 600);
    }

    VelthornEditor::~VelthornEditor()
    {
        // The window shows code from this plugin, which the host may unload
        // once the editor is gone.
        if (auto* window = aboutWindow.getComponent())
            delete window;
    }

    void VelthornEditor::resized()
    {
        panel.setBounds (getLocalBounds());
    }

    juce::AudioProcessorParameter* VelthornEditor::parameterFor (int engineIndex) const
    {
        const auto position = PluginParameterTable::positionForEngineIndex (engineIndex);
        return position >= 0 ? &processor.getHostParameters().at (position) : nullptr;
    }

    void VelthornEditor::controlGestureBegan (int index)
    {
        if (auto* parameter = parameterFor (index))
            parameter->beginChangeGesture();
    }

    void VelthornEditor::controlChanged (int index, float value)
    {
        processor.setFromEditor (index, value);
    }

    void VelthornEditor::controlGestureEnded (int index)
    {
        if (auto* parameter = parameterFor (index))
            parameter->endChangeGesture();
    }

    void VelthornEditor::fillFileMenu (juce::PopupMenu& menu)
    {
        menu.addItem (aboutItem, "About");
    }

    void VelthornEditor::fileMenuItemChosen (int itemId)
    {
        if (itemId == aboutItem)
            showAbout();
    }

    void VelthornEditor::fillPresetsMenu (juce::PopupMenu& menu)
    {
        presetMenu.fill (menu);
    }

    void VelthornEditor::presetsMenuItemChosen (int itemId)
    {
        presetMenu.itemChosen (itemId);
    }

    presets::Preset::Controls VelthornEditor::currentControls() const
    {
        presets::Preset::Controls values {};

        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = processor.getEngine().controlValue (i);

        return values;
    }

    int VelthornEditor::currentQuality() const
    {
        return processor.getEngine().getOversampling();
    }

    void VelthornEditor::applyPreset (const presets::Preset& preset)
    {
        for (std::size_t i = 0; i < preset.controls.size(); ++i)
        {
            const int index = velthorn::controls::table[i].engineIndex;
            controlGestureBegan (index);
            controlChanged (index, preset.controls[i]);
            controlGestureEnded (index);
        }

        panel.showEngineValues();
    }

    void VelthornEditor::presetsChanged()
    {
        processor.setProgramChangeList (presetLibrary.list());
    }

    void VelthornEditor::showAbout()
    {
        if (auto* window = aboutWindow.getComponent())
        {
            window->toFront (true);
            return;
        }

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (new AboutComponent());
        options.dialogTitle = "About";
        options.dialogBackgroundColour = juce::Colours::white;
        options.componentToCentreAround = this;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        options.resizable = false;
        aboutWindow = options.launchAsync();
    }
}
