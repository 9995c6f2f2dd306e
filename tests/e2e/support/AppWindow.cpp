/*
 * Drives one X window, known by its id and the size of its content area, through xdotool: points
 * given relative to the content become screen points, and clicks, drags, key presses and
 * screenshots go through the same XdoTool. Each conversion reads the window's current geometry
 * anew, and TitleBarLayout::forWindow derives from the outer and content sizes where the content
 * and the title bar's buttons sit.
 */
#include "AppWindow.h"

#include "Polling.h"

namespace e2e
{
    AppWindow::AppWindow (XdoTool xdotool, std::string id, int width, int height)
        : xdo (std::move (xdotool)), windowId (std::move (id)), contentWidth (width), contentHeight (height)
    {
    }

    Rectangle AppWindow::geometry() const
    {
        // Read on every call, so a window the window manager moved or resized since the last call
        // is still hit.
        return xdo.geometry (windowId);
    }

    TitleBarLayout AppWindow::layout() const
    {
        const auto g = geometry();
        return TitleBarLayout::forWindow (g.width, g.height, contentWidth, contentHeight);
    }

    Point AppWindow::windowToScreen (Point windowPoint) const
    {
        const auto g = geometry();
        return { g.x + windowPoint.x, g.y + windowPoint.y };
    }

    Point AppWindow::contentToScreen (Point contentPoint) const
    {
        const auto content = layout().content;
        // Content point to window point by the content's origin, then to screen by the window's:
        // content at (0, 24) in a window at (100, 50) takes content point (10, 10) to screen (110,
        // 84).
        return windowToScreen ({ content.x + contentPoint.x, content.y + contentPoint.y });
    }

    void AppWindow::clickContent (Point contentPoint, int button) const
    {
        xdo.click (contentToScreen (contentPoint), button);
    }

    void AppWindow::moveMouseToContent (Point contentPoint) const
    {
        xdo.moveMouse (contentToScreen (contentPoint));
    }

    void AppWindow::dragContent (Point from, Point to, int steps) const
    {
        xdo.drag (contentToScreen (from), contentToScreen (to), steps);
    }

    void AppWindow::clickCloseButton() const
    {
        // The title bar's buttons are placed in window coordinates, so they skip the content
        // offset.
        xdo.click (windowToScreen (layout().closeButton.centre()));
    }

    void AppWindow::clickMinimiseButton() const
    {
        xdo.click (windowToScreen (layout().minimiseButton.centre()));
    }

    void AppWindow::pressKeys (const std::string& keys) const
    {
        xdo.pressKeys (windowId, keys);
    }

    Screenshot AppWindow::screenshot (const std::filesystem::path& pngFile) const
    {
        return Screenshot::capture (xdo.display(), windowId, pngFile, xdo.logs());
    }

    Screenshot AppWindow::screenshotOfContent (const std::filesystem::path& pngFile) const
    {
        // The whole window goes into the logs under the requested stem, "knob.png" giving
        // "knob-whole-window.png", and is then cropped to the content area into pngFile.
        const auto whole = screenshot (xdo.logs() / (pngFile.stem().string() + "-whole-window.png"));
        return whole.cropped (layout().content, pngFile, xdo.logs());
    }

    bool AppWindow::waitUntilDrawn (std::chrono::milliseconds timeout) const
    {
        // Every poll overwrites this one file.
        const auto probeFile = xdo.logs() / "first-paint-probe.png";

        return testsupport::pollUntil (timeout, [&]
        {
            const auto shot = screenshot (probeFile);
            const Rectangle whole { 0, 0, shot.width(), shot.height() };
            // The window counts as drawn once any pixel differs from its top-left one, that is
            // once it is no longer one flat colour; an empty screenshot never counts.
            return shot.width() > 0 && shot.countPixelsDifferentFrom (whole, shot.pixel (0, 0), 0) > 0;
        });
    }
}
