/*
 * Joins the control panel to the processor and the host: the panel's PanelHost callbacks become a
 * gesture on the matching host parameter around a value passed to the processor, and the window's
 * size is turned into a zoom that scales the panel and is stored in the processor. The File menu
 * offers About and the zoom steps, while the Presets menu is handed to PresetMenu, which calls
 * back into currentControls, applyPreset and presetsChanged.
 */
#include "VelthornEditor.h"

#include "AboutComponent.h"
#include "EditorZoom.h"
#include "VelthornProcessor.h"

using velthorn::ui::AboutComponent;

namespace velthorn::plugin
{
    VelthornEditor::VelthornEditor (VelthornProcessor& p)
        : juce::AudioProcessorEditor (p),
          processor (p),
          panel (p.getEngine(), *this)
    {
        // Read first: the limits below resize the window, which the processor
        // would then hold as its zoom.
        const auto zoom = p.getZoom();

        addAndMakeVisible (panel);
        setResizeLimits (EditorZoom::widthFor (EditorZoom::smallest), EditorZoom::heightFor (EditorZoom::smallest),
                         EditorZoom::widthFor (EditorZoom::largest), EditorZoom::heightFor (EditorZoom::largest));
        // The constrainer keeps the window in the panel's shape, so EditorZoom::forSize sees one
        // zoom for both sides.
        getConstrainer()->setFixedAspectRatio (static_cast<double> (EditorZoom::panelWidth) / EditorZoom::panelHeight);
        setResizable (true, true);
        // setSize runs resized, which writes this same zoom back into the processor.
        setSize (EditorZoom::widthFor (zoom), EditorZoom::heightFor (zoom));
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
        // The panel keeps its own size; the transform makes it the window's.
        const auto zoom = EditorZoom::forSize (getWidth(), getHeight());
        // The panel is laid out at its own size every time; only the scale transform follows the
        // window.
        panel.setBounds (0, 0, EditorZoom::panelWidth, EditorZoom::panelHeight);
        panel.setTransform (juce::AffineTransform::scale (zoom));
        processor.setZoom (zoom);
    }

    int VelthornEditor::currentZoomItem() const
    {
        for (size_t i = 0; i < EditorZoom::menuSteps.size(); ++i)
        {
            const auto step = EditorZoom::menuSteps[i];

            // Only an exact match ticks an item: a corner drag that stops between steps matches
            // none.
            if (getWidth() == EditorZoom::widthFor (step) && getHeight() == EditorZoom::heightFor (step))
                return firstZoomItem + static_cast<int> (i);
        }

        // 0 is no item id, since About is 1 and the zoom items start at 100.
        return 0;
    }

    juce::AudioProcessorParameter* VelthornEditor::parameterFor (int engineIndex) const
    {
        const auto position = PluginParameterTable::positionForEngineIndex (engineIndex);
        // A control with no host parameter gets no gesture, and setFromEditor ignores its value as
        // well.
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

        juce::PopupMenu zoomMenu;
        const auto current = currentZoomItem();

        for (size_t i = 0; i < EditorZoom::menuSteps.size(); ++i)
        {
            const auto item = firstZoomItem + static_cast<int> (i);
            // A step of 0.75, for example, reads "75 %".
            const auto percent = juce::roundToInt (EditorZoom::menuSteps[i] * 100.0f);
            zoomMenu.addItem (item, juce::String (percent) + " %", true, item == current);
        }

        menu.addSubMenu ("Zoom", zoomMenu);
    }

    void VelthornEditor::fileMenuItemChosen (int itemId)
    {
        if (itemId == aboutItem)
        {
            showAbout();
            return;
        }

        // Item 100 gives step 0; any id outside the Zoom submenu's range does nothing.
        const auto step = itemId - firstZoomItem;

        // The plugin's wrapper passes the new size on to the host.
        if (step >= 0 && static_cast<size_t> (step) < EditorZoom::menuSteps.size())
        {
            const auto zoom = EditorZoom::menuSteps[static_cast<size_t> (step)];
            // Through resized, this also stores the chosen zoom in the processor.
            setSize (EditorZoom::widthFor (zoom), EditorZoom::heightFor (zoom));
        }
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

        // Each slot is read from the engine at its position i.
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
            // Each control gets its own begin, change and end, so the host records one edit per
            // control.
            const int index = velthorn::controls::table[i].engineIndex;
            controlGestureBegan (index);
            controlChanged (index, preset.controls[i]);
            controlGestureEnded (index);
        }

        // The values went around the panel's controls, so the panel is refreshed from the engine
        // once all of them are set.
        panel.showEngineValues();
    }

    void VelthornEditor::presetsChanged()
    {
        // The engine's Program Change list is replaced by the library's current list.
        processor.setProgramChangeList (presetLibrary.list());
    }

    void VelthornEditor::showAbout()
    {
        // A second request brings the open window forward instead of opening another.
        if (auto* window = aboutWindow.getComponent())
        {
            window->toFront (true);
            return;
        }

        juce::DialogWindow::LaunchOptions options;
        // The dialog owns and deletes this content; once the window closes, the SafePointer reads
        // null.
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
