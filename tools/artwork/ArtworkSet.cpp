#include "ArtworkSet.h"

#include "AboutPainter.h"
#include "BackgroundPainter.h"
#include "FontBook.h"
#include "IconPainter.h"
#include "KnobPainter.h"
#include "MeterPainter.h"
#include "PanelLayout.h"
#include "PedalPainter.h"
#include "SwitchPainter.h"

namespace velthorn::artwork
{

juce::String densityFileName (const juce::String& fileName, int scale)
{
    if (scale == 1)
        return fileName;

    return fileName.upToLastOccurrenceOf (".", false, false) + "_" + juce::String (scale) + "x"
         + fileName.fromLastOccurrenceOf (".", true, false);
}

std::vector<Artwork> renderArtworkSet (const FontBook& fonts)
{
    std::vector<Artwork> set;

    // The panel's pictures at every density the panel picks from; the same
    // drawing each time, evaluated at 1, 2 or 3 pixels per unit.
    for (const auto scale : densities)
    {
        const auto add = [&] (const char* name, const Canvas& canvas)
        {
            set.push_back ({ densityFileName (name, scale), canvas.toImage() });
        };

        add ("backgroundPicture.png", BackgroundPainter (fonts).render (scale));
        add ("largeKnobStrip.png", KnobPainter (layout::largeKnobRadius).renderStrip (40, 31, scale));
        add ("smallKnobStrip.png", KnobPainter (layout::smallKnobRadius).renderStrip (30, 31, scale));
        add ("meterStrip.png", MeterPainter().renderStrip (30, 110, 31, scale));
        add ("switchStrip.png", SwitchPainter().renderStrip (30, 60, scale));
        add ("wahPedalStrip.png", PedalPainter (150, 300, fonts).renderStrip (30, scale));
        add ("aboutPicture.png", AboutPainter (fonts).render (scale));
    }

    // The application icon, one file per size, for the desktop's icon theme
    // and the running window; its sizes already cover every density.
    for (const auto size : IconPainter::sizes())
        set.push_back ({ "icons/velthorn-" + juce::String (size) + ".png", IconPainter().render (size).toImage() });

    return set;
}

} // namespace velthorn::artwork
