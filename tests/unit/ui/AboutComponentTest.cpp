/*
 * Checks the about panel: its captions and contact link with their places, fonts and colours, its
 * fixed 400 by 400 layout, the picture it decodes from the PNG bytes and size it is given, drawn
 * over a white ground, and the modal dialog that shows it. A null pointer or zero size means no
 * picture, the default constructor uses the embedded picture, and a third argument adds a credit
 * line as a seventh child. A test picture of four coloured quadrants around a transparent square
 * is encoded once and reused. The dialog test does its checks in callbacks queued before the
 * dialog's modal loop starts, and is skipped where there is no display.
 */
#include "AboutComponent.h"
#include "PixelTestSupport.h"
#include "VelthornAssets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using velthorn::ui::AboutComponent;
using velthorn::ui::showAboutDialog;

using namespace PixelTestSupport;

namespace
{
    // The link text expected on the panel, and the URL it opens: the same text behind a mailto:
    // scheme.
    const char* const address = "hi@velthorn.audio";
    const char* const mailTo = "mailto:hi@velthorn.audio";

    // Searches direct children only, returning the first with that name, or nullptr if there is
    // none.
    juce::Component* findChild (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }

    // Returns the first direct child that is a hyperlink button, or nullptr if there is none.
    juce::HyperlinkButton* findLink (juce::Component& panel)
    {
        for (auto* child : panel.getChildren())
            if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
                return link;

        return nullptr;
    }

    // PNG bytes kept for the whole run: the image cache keys pictures by the
    // address of their bytes, so every buffer here has an address of its own
    // that is never reused for other data.
    const juce::MemoryBlock& encodedPng (const juce::Image& picture)
    {
        // Storing unique_ptrs means each MemoryBlock stays where it is when the vector grows, so
        // the addresses handed out stay valid for the whole run.
        static std::vector<std::unique_ptr<juce::MemoryBlock>> keptAlive;
        keptAlive.push_back (std::make_unique<juce::MemoryBlock>());

        // With false, the stream writes from the start of the new block; flush trims the block to
        // the bytes written, so getSize() is the length of the PNG data.
        juce::MemoryOutputStream out (*keptAlive.back(), false);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        out.flush();
        return *keptAlive.back();
    }

    // Four opaque quadrants (colours of frames 0 to 3, left to right, top to
    // bottom), with a fully transparent square in the middle.
    juce::Image quadrantPicture (int width, int height)
    {
        // Cleared at creation, so the picture starts fully transparent.
        juce::Image picture (juce::Image::ARGB, width, height, true);
        // Integer halves, with the right and bottom quadrants taking width - w and height - h, so
        // odd sizes are still fully covered: 100 by 60 gives quadrants of 50 by 30.
        const auto w = width / 2, h = height / 2;

        {
            juce::Graphics g (picture);
            g.setColour (frameColour (0)); g.fillRect (0, 0, w, h);
            g.setColour (frameColour (1)); g.fillRect (w, 0, width - w, h);
            g.setColour (frameColour (2)); g.fillRect (0, h, w, height - h);
            g.setColour (frameColour (3)); g.fillRect (w, h, width - w, height - h);
        }

        // A square a quarter of each side wide, starting at 3/8: for 400 by 400 that is (150, 150,
        // 100, 100), the square the one-to-one test expects to show white.
        picture.clear ({ width * 3 / 8, height * 3 / 8, width / 4, height / 4 });
        return picture;
    }

    const juce::MemoryBlock& quadrantPng400()
    {
        // Static, so the picture is encoded once and every caller gets the same bytes at the same
        // address.
        static const auto& bytes = encodedPng (quadrantPicture (400, 400));
        return bytes;
    }
}

TEST (AboutComponent, CaptionsHaveTheirTextPlaceAndSharedLook)
{
    // childIndex pins each caption's place in the creation order of the panel's children.
    struct Case { const char* name; const char* text; juce::Rectangle<int> bounds; int childIndex; };

    const Case cases[] = {
        { "versionLabel",     "Version:", { 16, 104, 72, 24 }, 0 },
        { "versionNumLabel",  "1.0.4",    { 80, 104, 72, 24 }, 1 },
        { "releaseLabel",     "Release:", { 16, 136, 72, 24 }, 2 },
        { "releaseDateLabel", "2011",     { 80, 136, 72, 24 }, 3 },
        { "contactLabel",     "Contact:", { 16, 168, 72, 24 }, 4 },
    };

    // No picture bytes, so only the children are under test.
    AboutComponent panel (nullptr, 0);

    for (const auto& c : cases)
    {
        // Tags every failure in this pass with the caption's name.
        SCOPED_TRACE (c.name);

        auto* label = dynamic_cast<juce::Label*> (findChild (panel, c.name));
        ASSERT_NE (label, nullptr);

        EXPECT_EQ (panel.getIndexOfChildComponent (label), c.childIndex);
        EXPECT_EQ (label->getText(), c.text);
        EXPECT_EQ (label->getBounds(), c.bounds);
        EXPECT_TRUE (label->isVisible());

        const auto font = label->getFont();
        EXPECT_EQ (font.getTypefaceName(), "Candara");
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));

        EXPECT_FALSE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
        EXPECT_FALSE (label->getWantsKeyboardFocus());
        EXPECT_FALSE (label->isBeingEdited());

        struct ColourCase { int id; juce::uint32 argb; const char* what; };
        // Each of these colours must be set on the label itself; the editor background is fully
        // transparent.
        const ColourCase colours[] = {
            { juce::Label::textColourId,            0xffb9b9b9, "label text" },
            { juce::TextEditor::textColourId,       0xff000000, "editor text" },
            { juce::TextEditor::backgroundColourId, 0x00000000, "editor background" },
        };

        for (const auto& colour : colours)
        {
            EXPECT_TRUE (label->isColourSpecified (colour.id)) << colour.what;
            EXPECT_EQ (label->findColour (colour.id), juce::Colour (colour.argb)) << colour.what;
        }
    }
}

TEST (AboutComponent, VersionNumberIsTheProjectVersion)
{
    AboutComponent panel (nullptr, 0);

    auto* label = dynamic_cast<juce::Label*> (findChild (panel, "versionNumLabel"));
    ASSERT_NE (label, nullptr);

    // The number comes from the build's project version, the same one
    // `Velthorn --version` prints, and it still fits its 72 pixel label.
    EXPECT_EQ (label->getText(), juce::String (VELTHORN_PROJECT_VERSION));
    // The text's own width plus the label's left and right border must not exceed the label's
    // width, or the number would be cut short.
    EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()) + (float) label->getBorderSize().getLeftAndRight(),
               (float) label->getWidth());
}

TEST (AboutComponent, ContactLinkOpensAMailToTheProjectAndLiesAboveItsCaption)
{
    AboutComponent panel (nullptr, 0);
    panel.setVisible (true);    // hit testing only finds visible components

    auto* link = findLink (panel);
    ASSERT_NE (link, nullptr);

    EXPECT_EQ (link->getButtonText(), address);
    // toString (false) leaves any URL parameters out, so the whole mailto text is compared.
    EXPECT_EQ (link->getURL().toString (false), mailTo);
    EXPECT_EQ (link->getTooltip(), mailTo);
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (58, 170, 184, 20));
    EXPECT_TRUE (link->isVisible());
    EXPECT_TRUE (link->isColourSpecified (juce::HyperlinkButton::textColourId));
    EXPECT_EQ (link->findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xffb9b9b9));
    EXPECT_EQ (juce::String (AboutComponent::contactAddress), address);

    // Added last, so it is the topmost child and takes the clicks where it
    // overlaps the right part of the "Contact:" caption (x 58 to 88).
    auto* caption = findChild (panel, "contactLabel");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (panel.getIndexOfChildComponent (link), panel.getNumChildComponents() - 1);
    EXPECT_GT (panel.getIndexOfChildComponent (link), panel.getIndexOfChildComponent (caption));
    EXPECT_TRUE (caption->getBounds().intersects (link->getBounds()));
    // (70, 180) lies in both the caption (x 16 to 88) and the link (x 58 to 242), so getting the
    // link back shows the topmost child wins; (30, 180) lies in the caption only.
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (70, 180)), link);
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (30, 180)), caption);
}

TEST (AboutComponent, PanelIsAFixedFourHundredSquareWithSixChildren)
{
    AboutComponent panel (nullptr, 0);

    EXPECT_EQ (panel.getWidth(), 400);
    EXPECT_EQ (panel.getHeight(), 400);
    EXPECT_TRUE (panel.getName().isEmpty());
    EXPECT_EQ (panel.getNumChildComponents(), 6);

    // Whatever size it is given, the children keep their places.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : panel.getChildren())
        before.push_back (child->getBounds());

    // One size larger than 400 and one smaller; after each, every child's bounds are compared with
    // those recorded before.
    for (const auto size : { juce::Point<int> (600, 500), juce::Point<int> (50, 30) })
    {
        panel.setSize (size.x, size.y);
        for (int i = 0; i < panel.getNumChildComponents(); ++i)
            EXPECT_EQ (panel.getChildComponent (i)->getBounds(), before[(size_t) i]) << i;
    }
}

TEST (AboutComponent, UndecodablePictureLeavesAWhitePanel)
{
    // None of these starts like a PNG file. The framework's PNG reader, built
    // against the system libpng, crashes on a damaged PNG instead of giving
    // a null image, so broken PNG data is kept out of this table.
    static const unsigned char noise[] = { 0x13, 0x37, 0x00, 0xff, 0x42, 0x42, 0x7e, 0x01, 0x02, 0x03, 0x04, 0x05,
                                           0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11 };
    static const char text[] = "not a picture at all, just some words";

    struct Case { const char* what; const void* data; size_t size; };

    const Case cases[] = {
        { "no bytes",                      nullptr,                       0 },
        { "null pointer with a length",    nullptr,                       1000 },
        { "noise",                         noise,                         sizeof (noise) },
        { "text",                          text,                          sizeof (text) },
        { "real picture, zero length",     quadrantPng400().getData(),    0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        AboutComponent panel (c.data, c.size);

        EXPECT_TRUE (panel.getAboutImage().isNull());
        EXPECT_EQ (panel.getNumChildComponents(), 6);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
        // Every pixel of the 400 by 400 face must be white, so nothing of a picture is drawn.
        EXPECT_TRUE (exactlyFilled (paintOwnFace (panel), { 0, 0, 400, 400 }, juce::Colours::white));
    }
}

TEST (AboutComponent, DrawsItsPictureOneToOneOverWhite)
{
    const auto& bytes = quadrantPng400();
    AboutComponent panel (bytes.getData(), bytes.getSize());

    ASSERT_TRUE (panel.getAboutImage().isValid());
    EXPECT_EQ (panel.getAboutImage().getBounds(), juce::Rectangle<int> (0, 0, 400, 400));

    const auto canvas = paintOwnFace (panel);
    const auto transparentSquare = juce::Rectangle<int> (150, 150, 100, 100);

    for (int y = 0; y < 400; ++y)
    {
        for (int x = 0; x < 400; ++x)
        {
            // 0 for the left half and 1 for the right, plus 2 for the bottom half: (300, 50) is
            // quadrant 1 and (50, 300) quadrant 2.
            const auto quadrant = (x < 200 ? 0 : 1) + (y < 200 ? 0 : 2);
            const auto expected = transparentSquare.contains (x, y) ? juce::Colours::white : frameColour (quadrant);
            // ASSERT stops at the first wrong pixel instead of reporting up to 160000 failures.
            ASSERT_EQ (canvas.getPixelAt (x, y), expected) << x << ", " << y;
        }
    }
}

TEST (AboutComponent, StretchesAPictureOfAnotherSizeOverThePanel)
{
    // A 100 by 60 picture on a 400 panel is scaled by 4 across and about 6.67 down, so its
    // transparent square (37, 22, 25, 15) covers about x 148 to 248 and y 147 to 247, with (200,
    // 200) inside it.
    const auto& bytes = encodedPng (quadrantPicture (100, 60));
    AboutComponent panel (bytes.getData(), bytes.getSize());
    ASSERT_EQ (panel.getAboutImage().getBounds(), juce::Rectangle<int> (0, 0, 100, 60));

    const auto canvas = paintOwnFace (panel);

    // Inside each quadrant the colour is exact; at the panel's corners the
    // resampled edge may differ by a rounding step, but the picture reaches
    // them opaquely.
    struct Probe { int x, y; juce::Colour expected; int tolerance; };
    for (const auto& probe : { Probe { 20, 20, frameColour (0), 0 },   Probe { 380, 20, frameColour (1), 0 },
                               Probe { 20, 380, frameColour (2), 0 },  Probe { 380, 380, frameColour (3), 0 },
                               Probe { 200, 200, juce::Colours::white, 0 },
                               Probe { 0, 0, frameColour (0), 2 },     Probe { 399, 0, frameColour (1), 2 },
                               Probe { 0, 399, frameColour (2), 2 },   Probe { 399, 399, frameColour (3), 2 } })
    {
        const auto pixel = canvas.getPixelAt (probe.x, probe.y);
        // Full alpha shows the picture, or the white ground in the middle, covers each probe point
        // with nothing showing through.
        EXPECT_EQ (pixel.getAlpha(), 255) << probe.x << ", " << probe.y;
        EXPECT_TRUE (sameRgb (pixel, probe.expected, probe.tolerance))
            << probe.x << ", " << probe.y << ": " << pixel.toDisplayString (true);
    }
}

TEST (AboutComponent, PanelsBuiltFromTheSameBytesShareOneDecodedPicture)
{
    const auto& bytes = quadrantPng400();
    AboutComponent first (bytes.getData(), bytes.getSize());
    AboutComponent second (bytes.getData(), bytes.getSize());

    ASSERT_TRUE (first.getAboutImage().isValid());
    // juce::Image equality compares the shared pixel data, not pixel values, so equal images here
    // mean one decoded picture shared by both panels.
    EXPECT_EQ (first.getAboutImage(), second.getAboutImage());
}

TEST (AboutComponent, PaintsWithItsChildrenOverTheWhiteGround)
{
    AboutComponent panel (nullptr, 0);
    const auto canvas = paintWhole (panel);

    // Far from every child the ground is plain white.
    for (const auto point : { juce::Point<int> (5, 5), juce::Point<int> (395, 395), juce::Point<int> (300, 100) })
        EXPECT_EQ (canvas.getPixelAt (point.x, point.y), juce::Colours::white) << point.toString();

    // The captions and the link draw their grey text in their own bounds.
    struct Area { const char* what; juce::Rectangle<int> bounds; };
    // The contact area starts at x 90, right of the caption's edge at 88, so any drawn pixel there
    // comes from the link and not from the caption.
    for (const auto& area : { Area { "version caption", { 16, 104, 72, 24 } },
                              Area { "release year",    { 80, 136, 72, 24 } },
                              Area { "contact link",    { 90, 170, 150, 20 } } })
    {
        bool drewSomething = false;
        // Both loops stop at the first pixel that is not white.
        for (int y = area.bounds.getY(); y < area.bounds.getBottom() && ! drewSomething; ++y)
            for (int x = area.bounds.getX(); x < area.bounds.getRight() && ! drewSomething; ++x)
                drewSomething = canvas.getPixelAt (x, y) != juce::Colours::white;

        EXPECT_TRUE (drewSomething) << area.what;
    }
}

TEST (AboutComponent, DeletesItsChildrenInCreationOrder)
{
    struct DeletionLog final : public juce::ComponentListener
    {
        // Logs each child's name as it is being deleted, in deletion order.
        void componentBeingDeleted (juce::Component& component) override   { names.add (component.getName()); }
        juce::StringArray names;
    };

    DeletionLog log;
    juce::StringArray created;

    {
        // The panel is destroyed at the closing brace, so all deletions are logged before the
        // comparison below.
        auto panel = std::make_unique<AboutComponent> (nullptr, 0);

        for (auto* child : panel->getChildren())
        {
            created.add (child->getName());
            child->addComponentListener (&log);
        }
    }

    EXPECT_EQ (created.size(), 6);
    // Equal lists mean the children were deleted in the order they were created.
    EXPECT_EQ (log.names, created);
}

TEST (AboutComponent, DefaultPanelShowsTheEmbeddedPictureOneToOne)
{
    AboutComponent panel;

    EXPECT_EQ (panel.getNumChildComponents(), 6);
    const auto picture = panel.getAboutImage();
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));

    // Each painted pixel is the picture's own pixel over the white ground.
    const auto canvas = paintOwnFace (panel);

    // Every seventh pixel in each direction is sampled, to keep the loop short.
    for (int y = 0; y < 400; y += 7)
    {
        for (int x = 0; x < 400; x += 7)
        {
            // overlaidWith composites the picture's pixel, with its alpha, over white, matching
            // what the panel draws; the tolerance of 1 allows for rounding in blending.
            const auto expected = juce::Colours::white.overlaidWith (picture.getPixelAt (x, y));
            const auto pixel = canvas.getPixelAt (x, y);
            ASSERT_EQ (pixel.getAlpha(), 255) << x << ", " << y;
            ASSERT_TRUE (sameRgb (pixel, expected, 1))
                << x << ", " << y << ": " << pixel.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        }
    }

    // A second about box takes the decoded picture from the image cache.
    AboutComponent again;
    EXPECT_EQ (again.getAboutImage(), picture);
}

TEST (AboutDialog, ShowsAFreshFixedPanelAndClosesLikeItsCloseButton)
{
    // Without a DISPLAY variable there is no X display to open the modal window on.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the modal dialog needs a display";

    enum class Closing { escapeKey, closeButton };

    // Each pass uses a fresh owner and a fresh dialog, closed once by Escape and once by its close
    // button.
    for (const auto closing : { Closing::escapeKey, Closing::closeButton })
    {
        SCOPED_TRACE (closing == Closing::escapeKey ? "Escape" : "close button");

        juce::Component owner;
        owner.setBounds (100, 80, 800, 600);

        struct Seen
        {
            bool found = false, closeButtonOnly = false, resizable = true, closedByUs = false, forced = false;
            juce::String title;
            juce::Colour background;
            juce::Rectangle<int> contentBounds, windowBounds;
            juce::String contentType;
        };
        // Shared, so the queued callbacks can fill it in after this scope has handed control to
        // the modal loop.
        auto seen = std::make_shared<Seen>();

        // Runs inside the dialog's modal loop.
        juce::MessageManager::callAsync ([seen, closing]
        {
            auto* modalManager = juce::ModalComponentManager::getInstance();
            auto* dialog = dynamic_cast<juce::DialogWindow*> (modalManager->getModalComponent (0));

            if (dialog == nullptr)
            {
                // With no dialog to inspect, ending every modal component lets showAboutDialog
                // return, and the test then fails on found.
                modalManager->cancelAllModalComponents();
                return;
            }

            seen->found = true;
            seen->title = dialog->getName();
            seen->resizable = dialog->isResizable();
            seen->background = dialog->getBackgroundColour();
            seen->closeButtonOnly = dialog->getCloseButton() != nullptr && dialog->getMinimiseButton() == nullptr
                                    && dialog->getMaximiseButton() == nullptr;
            seen->windowBounds = dialog->getScreenBounds();

            if (auto* content = dynamic_cast<AboutComponent*> (dialog->getContentComponent()))
            {
                seen->contentType = "AboutComponent";
                seen->contentBounds = content->getBounds();
            }

            if (closing == Closing::escapeKey)
            {
                // Escape goes through the peer's key handling, the way a real key press reaches
                // the window.
                if (auto* peer = dialog->getPeer())
                    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
            }
            else if (auto* button = dialog->getCloseButton())
            {
                button->triggerClick();
            }

            // If the dialog is still open once the close request has been
            // handled, end it here so the test reports instead of hanging.
            const juce::Component::SafePointer<juce::DialogWindow> safeDialog (dialog);

            // Queued after the close request, so it runs only once that request has been handled.
            juce::MessageManager::callAsync ([seen, safeDialog]
            {
                if (safeDialog != nullptr && safeDialog->isCurrentlyModal())
                {
                    seen->forced = true;
                    safeDialog->exitModalState (0);
                }
            });
        });

        showAboutDialog (owner);

        EXPECT_TRUE (seen->found);
        // forced stays false only when the close request itself ended the modal state.
        EXPECT_FALSE (seen->forced);
        EXPECT_EQ (seen->title, "About");
        EXPECT_FALSE (seen->resizable);
        EXPECT_TRUE (seen->closeButtonOnly);
        EXPECT_EQ (seen->background, juce::Colours::white);
        EXPECT_EQ (seen->contentType, "AboutComponent");
        EXPECT_EQ (seen->contentBounds.getWidth(), 400);
        EXPECT_EQ (seen->contentBounds.getHeight(), 400);

        // Centred over the component it was asked to centre around.
        EXPECT_NEAR (seen->windowBounds.getCentreX(), owner.getBounds().getCentreX(), 1);
        EXPECT_NEAR (seen->windowBounds.getCentreY(), owner.getBounds().getCentreY(), 1);

        // No modal component may be left over once showAboutDialog has returned.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

// The Windows build credits Steinberg's ASIO SDK: a seventh child, below the
// contact line, left of nothing and above the picture's signal chain
// (y 262 on), each of its two lines whole within its width, and the link
// still the topmost child.
TEST (AboutComponent, TheAsioCreditFitsBelowTheContactLineAndAboveTheSignalChain)
{
    // The embedded picture, its size, and the credit text, which adds a credit label as a seventh
    // child.
    AboutComponent panel (VelthornAssets::aboutPicture_png, (size_t) VelthornAssets::aboutPicture_pngSize,
                          AboutComponent::asioCredit);
    EXPECT_EQ (panel.getNumChildComponents(), 7);

    auto* credit = dynamic_cast<juce::Label*> (findChild (panel, "creditLabel"));
    ASSERT_NE (credit, nullptr);
    EXPECT_TRUE (credit->isVisible());
    EXPECT_EQ (credit->getText(), juce::String (AboutComponent::asioCredit));
    EXPECT_EQ (credit->findColour (juce::Label::textColourId), juce::Colour (0xffb9b9b9));

    const auto bounds = credit->getBounds();
    auto* link = findLink (panel);
    ASSERT_NE (link, nullptr);
    // The link must still be the last child added, so it stays topmost.
    EXPECT_EQ (panel.getIndexOfChildComponent (link), panel.getNumChildComponents() - 1);
    EXPECT_GE (bounds.getY(), link->getBottom());
    EXPECT_LE (bounds.getBottom(), 262);
    EXPECT_TRUE (panel.getLocalBounds().contains (bounds));

    const auto font = credit->getFont();
    const auto lines = juce::StringArray::fromLines (credit->getText());
    ASSERT_EQ (lines.size(), 2);
    // Two lines at the font's height, plus the label's top and bottom border, must fit the label's
    // height.
    EXPECT_LE (font.getHeight() * (float) lines.size() + (float) credit->getBorderSize().getTopAndBottom(),
               (float) bounds.getHeight());

    // Each line's width plus the left and right border must fit the label's width, so neither line
    // is cut short or wrapped.
    for (const auto& line : lines)
        EXPECT_LE (font.getStringWidthFloat (line) + (float) credit->getBorderSize().getLeftAndRight(), (float) bounds.getWidth())
            << line;
}

