/*
 * Reads an already opened regular file through a caller-supplied read function into a growing
 * buffer, stopping at the end of the file or one byte past the limit, and reports which of the two
 * it reached.
 */
#include "RegularFileContents.h"

#include <algorithm>

namespace velthorn::files
{
    RegularFileContents RegularFileContents::readOpenFile (size_t limit, const ReadSome& readSome)
    {
        RegularFileContents result;

        // One byte past the limit tells a file that is too large, whatever size
        // it claims or grows to while being read.
        const auto wanted = limit + 1;
        // The buffer starts at no more than 64 KiB and doubles up to wanted: with a limit of
        // 100000, wanted is 100001, so 65536 bytes grow once to 100001.
        juce::MemoryBlock bytes (std::min (wanted, size_t { 1 } << 16));
        size_t total = 0;

        while (total < wanted)
        {
            if (total == bytes.getSize())
                bytes.setSize (std::min (wanted, bytes.getSize() * 2));

            const auto got = readSome (static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

            if (got < 0)
            {
                result.outcome = Outcome::unopenable;
                return result;
            }

            if (got == 0)
                break;

            total += static_cast<size_t> (got);
        }

        if (total > limit)
        {
            result.outcome = Outcome::tooLarge;
            return result;
        }

        bytes.setSize (total);
        result.outcome = Outcome::read;
        result.bytes = std::move (bytes);
        return result;
    }
}
