/*
 * Takes pictures of X windows with ImageMagick's import, has convert turn each PNG into an 8-bit
 * binary PPM copy in the log directory, and parses that copy into a packed RGB buffer. Pixel
 * reads, averages and difference counts all work on that buffer. capture and cropped both end in
 * load, so each Screenshot keeps the path of a PNG on disk. The PPM copy is named from the PNG's
 * stem, so each load writes over any earlier copy of the same stem.
 */
#include "Screenshot.h"

#include "Environment.h"
#include "Polling.h"
#include "ToolRun.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace e2e
{
    namespace
    {
        // Reads one header field of a binary PPM, skipping blanks and comments.
        int readHeaderNumber (const std::vector<uint8_t>& bytes, size_t& pos)
        {
            // Skips blanks and comment lines in any order until a byte that is neither.
            for (;;)
            {
                while (pos < bytes.size() && std::isspace (bytes[pos]))
                    ++pos;

                // A comment runs to the end of its line. Continuing the loop also skips blanks
                // that follow it.
                if (pos < bytes.size() && bytes[pos] == '#')
                {
                    while (pos < bytes.size() && bytes[pos] != '\n')
                        ++pos;
                    continue;
                }

                break;
            }

            int value = 0;
            bool any = false;

            // Accumulates decimal digits: "640" gives 6, then 64, then 640.
            while (pos < bytes.size() && std::isdigit (bytes[pos]))
            {
                value = value * 10 + (bytes[pos++] - '0');
                any = true;
            }

            // Neither the end of the data nor a non-digit byte is accepted where a number is
            // expected.
            if (! any)
                throw std::runtime_error ("malformed PPM header");

            return value;
        }
    }

    Screenshot Screenshot::capture (const std::string& display, const std::string& windowId,
                                    const std::filesystem::path& pngFile, const std::filesystem::path& logDirectory)
    {
        // DISPLAY is set in an otherwise minimal environment so that import grabs the window from
        // the given X display.
        const auto grab = runTool ({ "import", "-silent", "-window", windowId, pngFile.string() },
                                   testsupport::Environment::minimal().set ("DISPLAY", display), logDirectory, testsupport::toolTimeout);
        if (! grab.succeeded())
            throw std::runtime_error ("screenshot failed: " + grab.describe());

        // The picture is decoded through load, so the file just written is the one read back.
        return load (pngFile, logDirectory);
    }

    Screenshot Screenshot::load (const std::filesystem::path& pngFile, const std::filesystem::path& logDirectory)
    {
        // The PNG stays as the artefact; a plain 8-bit PPM copy is what gets read.
        const auto ppmFile = logDirectory / (pngFile.stem().string() + ".ppm");
        // -depth 8 makes each channel one byte, which the check for a maximum value of 255 below
        // relies on.
        const auto convert = runTool ({ "convert", pngFile.string(), "-depth", "8", "ppm:" + ppmFile.string() },
                                      testsupport::Environment::minimal(), logDirectory, testsupport::toolTimeout);
        if (! convert.succeeded())
            throw std::runtime_error ("cannot decode screenshot: " + convert.describe());

        std::ifstream in (ppmFile, std::ios::binary);
        const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        // "P6" marks a binary PPM. Any other type, including the text form P3, is refused.
        if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6')
            throw std::runtime_error ("screenshot copy " + ppmFile.string() + " is not a binary PPM");

        size_t pos = 2;
        Screenshot shot;
        shot.pngFile = pngFile;
        shot.w = readHeaderNumber (bytes, pos);
        shot.h = readHeaderNumber (bytes, pos);
        const int maxValue = readHeaderNumber (bytes, pos);
        // Exactly one whitespace byte follows the maximum value. Anything else there would be read
        // as pixel data.
        ++pos;   // the single blank before the pixels

        // Three bytes per pixel, computed in size_t: 1920x1080 gives 6,220,800 bytes.
        const auto expectedBytes = static_cast<size_t> (shot.w) * static_cast<size_t> (shot.h) * 3;

        // Bytes beyond the expected pixel data are ignored. Fewer bytes than expected are refused.
        if (maxValue != 255 || bytes.size() < pos + expectedBytes)
            throw std::runtime_error ("screenshot copy " + ppmFile.string() + " is truncated or not 8-bit");

        // Rows are stored top to bottom, each pixel as red, green, blue.
        shot.rgb.assign (bytes.begin() + static_cast<std::ptrdiff_t> (pos),
                         bytes.begin() + static_cast<std::ptrdiff_t> (pos + expectedBytes));
        return shot;
    }

    Screenshot Screenshot::cropped (Rectangle area, const std::filesystem::path& croppedPng,
                                    const std::filesystem::path& logDirectory) const
    {
        // The area must lie wholly inside the picture. A 10x10 area at (95, 0) in a 100-wide
        // picture is refused, since 105 > 100.
        if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0
            || area.x + area.width > w || area.y + area.height > h)
            throw std::out_of_range ("cannot crop " + std::to_string (area.width) + "x" + std::to_string (area.height)
                                     + " at (" + std::to_string (area.x) + ", " + std::to_string (area.y)
                                     + ") from the " + std::to_string (w) + "x" + std::to_string (h)
                                     + " picture " + pngFile.string());

        // +repage drops the offset a crop keeps, so the new PNG starts at 0, 0.
        const auto geometry = std::to_string (area.width) + "x" + std::to_string (area.height)
                              + "+" + std::to_string (area.x) + "+" + std::to_string (area.y);
        // The geometry reads like "40x20+5+7": width x height + x + y.
        const auto crop = runTool ({ "convert", pngFile.string(), "-crop", geometry, "+repage", croppedPng.string() },
                                   testsupport::Environment::minimal(), logDirectory, testsupport::toolTimeout);
        if (! crop.succeeded())
            throw std::runtime_error ("cannot crop screenshot: " + crop.describe());

        return load (croppedPng, logDirectory);
    }

    Rgb Screenshot::pixel (int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            throw std::out_of_range ("pixel (" + std::to_string (x) + ", " + std::to_string (y)
                                     + ") is outside the " + std::to_string (w) + "x" + std::to_string (h) + " screenshot");

        // Index (y * w + x) * 3: pixel (2, 1) in a 4-wide picture starts at byte 18.
        const auto* const p = rgb.data() + (static_cast<size_t> (y) * static_cast<size_t> (w) + static_cast<size_t> (x)) * 3;
        return { p[0], p[1], p[2] };
    }

    Rgb Screenshot::averageColour (Rectangle area) const
    {
        // 64-bit sums, so large areas of bright pixels cannot overflow.
        long long sums[3] {};
        long long count = 0;

        // The area is clipped to the picture, so an area partly outside averages only its inside
        // part.
        for (int y = std::max (area.y, 0); y < std::min (area.y + area.height, h); ++y)
        {
            for (int x = std::max (area.x, 0); x < std::min (area.x + area.width, w); ++x)
            {
                const auto c = pixel (x, y);
                sums[0] += c.red;
                sums[1] += c.green;
                sums[2] += c.blue;
                ++count;
            }
        }

        // An area wholly outside the picture yields the default Rgb.
        if (count == 0)
            return {};

        // Integer division truncates each mean toward zero.
        return { static_cast<int> (sums[0] / count), static_cast<int> (sums[1] / count), static_cast<int> (sums[2] / count) };
    }

    int Screenshot::countPixelsDifferentFrom (Rectangle area, Rgb colour, int tolerance) const
    {
        int count = 0;

        for (int y = std::max (area.y, 0); y < std::min (area.y + area.height, h); ++y)
        {
            for (int x = std::max (area.x, 0); x < std::min (area.x + area.width, w); ++x)
            {
                const auto c = pixel (x, y);

                // A pixel counts when any one channel differs by more than the tolerance. A
                // difference equal to the tolerance does not count.
                if (std::abs (c.red - colour.red) > tolerance
                    || std::abs (c.green - colour.green) > tolerance
                    || std::abs (c.blue - colour.blue) > tolerance)
                    ++count;
            }
        }

        return count;
    }

    int Screenshot::countPixelsDifferentIn (const Screenshot& other, Rectangle area, int tolerance) const
    {
        int count = 0;

        // Clipped to both pictures, so pictures of different sizes are compared over their overlap
        // only.
        for (int y = std::max (area.y, 0); y < std::min ({ area.y + area.height, h, other.h }); ++y)
        {
            for (int x = std::max (area.x, 0); x < std::min ({ area.x + area.width, w, other.w }); ++x)
            {
                const auto a = pixel (x, y), b = other.pixel (x, y);

                if (std::abs (a.red - b.red) > tolerance
                    || std::abs (a.green - b.green) > tolerance
                    || std::abs (a.blue - b.blue) > tolerance)
                    ++count;
            }
        }

        return count;
    }
}
