#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velthorn::artwork
{

class FontBook;

/** One finished picture and the file name it is stored under. */
struct Artwork
{
    juce::String fileName;
    juce::Image image;
};

/** The densities (pixels per logical unit) every panel picture is drawn at. */
inline constexpr int densities[] = { 1, 2, 3 };

/** The file name of a picture at a density: the 1x name as it is, the others
    with "_2x" or "_3x" before the extension. Any thread. */
juce::String densityFileName (const juce::String& fileName, int scale);

/** Draws every embedded picture. Message thread (the lettering needs the
    JUCE GUI subsystem initialised).
*/
std::vector<Artwork> renderArtworkSet (const FontBook& fonts);

} // namespace velthorn::artwork
