/*
 * Reads whether a switch's lamp is lit from a panel screenshot, and polls fresh screenshots until
 * a lamp is in the wanted state. Start-up is recognised by the amp switch's lamp, which starts
 * lit.
 */
#include "PanelPictures.h"

#include "MainPanelLayout.h"
#include "Polling.h"

#include <optional>

namespace e2e
{
    bool isLampLit (const Screenshot& panelPicture, Rectangle switchBounds)
    {
        // Lit, the lamp is yellow; dark, it is a dim brown in the switch picture.
        const auto colour = panelPicture.averageColour (panel::lampOf (switchBounds));
        // Averaging the lamp area means a few stray pixels cannot decide the result. Both red and
        // green must exceed 128.
        return colour.red > 128 && colour.green > 128;
    }

    Screenshot waitForLamp (const AppWindow& window, Rectangle switchBounds, bool lit, const std::filesystem::path& pngFile)
    {
        std::optional<Screenshot> shot;

        testsupport::pollUntil (testsupport::startupTimeout, [&]
        {
            shot = window.screenshotOfContent (pngFile);
            // Every poll writes over the same PNG file, so the file and the returned picture are
            // the last shot taken.
            return isLampLit (*shot, switchBounds) == lit;
        });

        return *shot;
    }

    Screenshot waitForStartUpValues (const AppWindow& window, const std::filesystem::path& pngFile)
    {
        return waitForLamp (window, panel::ampButton, true, pngFile);
    }
}
