/*
 * Loads the DejaVu faces used for lettering from one fixed system folder into a table indexed by
 * Face, and hands out fonts of a requested height from that table. load must succeed before get is
 * used, because get builds its font from whatever typeface the table holds for that face.
 */
#include "FontBook.h"

namespace velthorn::artwork
{

juce::File FontBook::fontFolder()
{
    return juce::File ("/usr/share/fonts/truetype/dejavu");
}

// Stops at the first face that fails and reports the file path and the package to install. Faces
// loaded before the failure remain in the table.
bool FontBook::load (juce::String& error)
{
    // Each face with the Debian package that installs it.
    struct FontFile
    {
        Face face;
        const char* name;
        const char* package;
    };

    const FontFile files[] = {
        { Face::sans,              "DejaVuSans.ttf",                      "fonts-dejavu-core" },
        { Face::sansBold,          "DejaVuSans-Bold.ttf",                 "fonts-dejavu-core" },
        { Face::sansCondensedBold, "DejaVuSansCondensed-Bold.ttf",        "fonts-dejavu-extra" },
        { Face::serifBold,         "DejaVuSerif-Bold.ttf",                "fonts-dejavu-core" },
        { Face::serifBoldItalic,   "DejaVuSerifCondensed-BoldItalic.ttf", "fonts-dejavu-extra" },
    };

    for (const auto& [face, name, package] : files)
    {
        juce::MemoryBlock data;
        const auto file = fontFolder().getChildFile (name);

        // An empty file is treated as unreadable, because no typeface could be built from it.
        if (! file.loadFileAsData (data) || data.getSize() == 0)
        {
            error = "cannot read " + file.getFullPathName() + " (install " + package + ")";
            return false;
        }

        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

        if (typeface == nullptr)
        {
            error = "cannot load typeface " + file.getFullPathName();
            return false;
        }

        // The table is indexed by the enum's numeric value, which get also relies on.
        faces.set (static_cast<int> (face), typeface);
    }

    return true;
}

juce::Font FontBook::get (Face face, float height) const
{
    juce::Font font (faces[static_cast<int> (face)]);
    font.setHeight (height);
    return font;
}

} // namespace velthorn::artwork
