/*
 * Derives window-relative rectangles for a framed window from its outer and content sizes: equal
 * side borders, a title bar above the content, and close and minimise buttons at the right end of
 * the title bar. Sizes that cannot fit this shape throw WindowSizeMismatch.
 */
#include "TitleBarLayout.h"

#include <stdexcept>
#include <string>

namespace e2e
{
    TitleBarLayout TitleBarLayout::forWindow (int windowWidth, int windowHeight, int contentWidth, int contentHeight)
    {
        TitleBarLayout layout;
        // The border is half the width difference. The check below rejects an odd difference: 805
        // - 800 = 5 gives border 2, and 5 != 4.
        layout.border = (windowWidth - contentWidth) / 2;
        // Whatever height remains after the content and a border at the top and bottom is the
        // title bar. A 804x630 window around 800x600 content gives border 2 and title bar 26.
        layout.titleBarHeight = windowHeight - contentHeight - 2 * layout.border;

        if (layout.border < 0 || windowWidth - contentWidth != 2 * layout.border || layout.titleBarHeight <= 0)
            throw WindowSizeMismatch ("a " + std::to_string (windowWidth) + "x" + std::to_string (windowHeight)
                                      + " window cannot hold a " + std::to_string (contentWidth) + "x"
                                      + std::to_string (contentHeight) + " content under a title bar");

        const int b = layout.border;
        const int h = layout.titleBarHeight;
        layout.titleBar = { b, b, windowWidth - 2 * b, h };
        layout.content = { b, b + h, contentWidth, contentHeight };

        // Buttons are slightly narrower than the bar is high. With h = 26, buttonWidth is 26 - 3 =
        // 23.
        const int buttonWidth = h - h / 8;
        // A gap of a quarter button width sits right of the close button: the bar ends at 802, and
        // 802 - 23 - 5 gives 774.
        const int closeX = layout.titleBar.x + layout.titleBar.width - buttonWidth - buttonWidth / 4;
        layout.closeButton = { closeX, b, buttonWidth, h };
        // The minimise button sits one button plus one gap further left: 774 - 28 = 746.
        layout.minimiseButton = { closeX - (buttonWidth + buttonWidth / 4), b, buttonWidth, h };
        return layout;
    }
}
