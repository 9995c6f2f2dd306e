/*
 * Wraps a source stream and passes length, position, exhaustion and seeks straight through. Its
 * read() does two more things: it marks any read that came back short, and it overlays the one
 * range given to replaceBytes() on whatever part of the bytes just read falls inside it. The
 * overlay changes only what the caller sees, never the source. A later replaceBytes() call
 * supersedes the earlier range.
 */
#include "WatchedInputStream.h"

#include <algorithm>

namespace velthorn::render
{
    WatchedInputStream::WatchedInputStream (std::unique_ptr<juce::InputStream> sourceToUse)
        : source (std::move (sourceToUse))
    {
    }

    void WatchedInputStream::replaceBytes (juce::int64 position, const juce::MemoryBlock& bytes)
    {
        replacedFrom = position;
        replacement = bytes;
    }

    juce::int64 WatchedInputStream::getTotalLength()
    {
        return source->getTotalLength();
    }

    bool WatchedInputStream::isExhausted()
    {
        return source->isExhausted();
    }

    int WatchedInputStream::read (void* destination, int maxBytesToRead)
    {
        const auto start = source->getPosition();
        const auto got = source->read (destination, maxBytesToRead);

        // The flag stays set until clearShortReads(), so one check after several reads still
        // catches a cut-off file.
        if (got < maxBytesToRead)
            shortRead = true;

        // Where the bytes read overlap the replaced ones, show those.
        const auto replacedTo = replacedFrom + static_cast<juce::int64> (replacement.getSize());
        const auto from = std::max (start, replacedFrom);
        // A negative result counts as nothing read, so no overlay happens. Example: the source is
        // at 10, 8 bytes are read, and 4 bytes are replaced from 14. Then from = 14 and to = 18,
        // so destination[4..7] take replacement[0..3].
        const auto to = std::min (start + std::max (got, 0), replacedTo);

        for (auto position = from; position < to; ++position)
            static_cast<char*> (destination)[position - start] = static_cast<const char*> (replacement.getData())[position - replacedFrom];

        return got;
    }

    juce::int64 WatchedInputStream::getPosition()
    {
        return source->getPosition();
    }

    bool WatchedInputStream::setPosition (juce::int64 newPosition)
    {
        return source->setPosition (newPosition);
    }
}
