/*
 * Turns a Standard MIDI File into a time-ordered feed of channel messages stamped with sample
 * positions. load and fromMidiFile both end in fromStream, which has findTracks locate every MTrk
 * chunk, reads each track through once with a throwaway MidiTrackReader to refuse damage up front,
 * then has startReading build one reader per track over the one shared stream and seed a min-heap
 * with each track's first event. peek takes the heap's earliest entry, refills it from the same
 * track, folds tempo and time signature events into the running tempo map and stops at the first
 * channel message; pop only releases that message, so the next peek moves on.
 */
#include "MidiSchedule.h"

#include "FileKind.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <sys/stat.h>

namespace velthorn::render
{
    using velthorn::files::FileKind;

    namespace
    {
        // Bytes each track reader holds at once: many together for a file of
        // many tracks stay within a few megabytes, a single track reads in
        // large steps.
        constexpr juce::int64 allReadersBuffer = juce::int64 { 4 } << 20;
        constexpr juce::int64 smallestBuffer = 64;
        constexpr juce::int64 largestBuffer = 64 * 1024;

        constexpr const char* notReadable = " is not a readable Standard MIDI File: ";

        bool readExactly (juce::InputStream& stream, juce::int64 position, void* destination, int size)
        {
            return stream.setPosition (position) && stream.read (destination, size) == size;
        }

        int bufferSizeFor (size_t numTracks)
        {
            // Splits the shared budget among the tracks, counting zero tracks as one. One track
            // gets 4194304 bytes, clamped down to 65536; 100 tracks get 41943 each; 100000 tracks
            // would get 41, raised to 64.
            const auto share = allReadersBuffer / static_cast<juce::int64> (std::max<size_t> (numTracks, 1));
            return static_cast<int> (std::clamp (share, smallestBuffer, largestBuffer));
        }

        std::string describeTracks (size_t count)
        {
            return count == 1 ? "1 track" : std::to_string (count) + " tracks";
        }
    }

    MidiSchedule::MidiSchedule() = default;
    MidiSchedule::~MidiSchedule() = default;
    MidiSchedule::MidiSchedule (MidiSchedule&&) noexcept = default;
    MidiSchedule& MidiSchedule::operator= (MidiSchedule&&) noexcept = default;

    int64_t MidiSchedule::samplePositionFor (double seconds, double sampleRate)
    {
        // Adding 0.5 before flooring rounds halves up: at 44100 Hz, t = 1/88200 s gives 0.5 + 0.5
        // = 1, so sample 1.
        const auto position = std::floor (seconds * sampleRate + 0.5);

        // Far beyond any render; keeps the conversion defined for absurd times.
        constexpr auto limit = static_cast<double> (std::numeric_limits<int64_t>::max() / 2);
        // Negative times land on sample 0.
        return static_cast<int64_t> (std::min (std::max (position, 0.0), limit));
    }

    std::string MidiSchedule::findTracks (juce::InputStream& stream, short& timeFormat, std::vector<TrackChunk>& tracks)
    {
        const auto total = stream.getTotalLength();
        char word[4] = {};

        // A non-positive length covers an empty stream and one whose length the stream cannot tell
        // (getTotalLength gives -1 then).
        if (total <= 0)
            return "it is empty";

        if (! readExactly (stream, 0, word, 4))
            return "it does not begin with a MIDI header ('MThd')";

        // A RIFF MIDI file (.rmi) wraps the same bytes a few words in.
        juce::int64 headerStart = 0;

        if (std::memcmp (word, "RIFF", 4) == 0)
        {
            // -1 means no header found yet, and the loop stops at the first one seen; only the
            // word-aligned offsets 4 to 32 are tried.
            headerStart = -1;

            for (juce::int64 position = 4; position <= 32 && headerStart < 0; position += 4)
                if (readExactly (stream, position, word, 4) && std::memcmp (word, "MThd", 4) == 0)
                    headerStart = position;

            if (headerStart < 0)
                return "it is a RIFF file without a MIDI header ('MThd')";
        }
        else if (std::memcmp (word, "MThd", 4) != 0)
        {
            return "it does not begin with a MIDI header ('MThd')";
        }

        uint8_t header[10] = {};

        // The ten bytes after the tag are the 32-bit header length, then format, track count and
        // division as 16-bit big-endian values.
        if (! readExactly (stream, headerStart + 4, header, 10))
            return "its header is cut short";

        const auto headerLength = static_cast<juce::int64> (juce::ByteOrder::bigEndianInt (header));
        const auto format = juce::ByteOrder::bigEndianShort (header + 4);
        const auto announced = static_cast<size_t> (juce::ByteOrder::bigEndianShort (header + 6));
        // Kept signed, so a division with its top bit set (SMPTE time) reads as negative.
        timeFormat = static_cast<short> (juce::ByteOrder::bigEndianShort (header + 8));

        // Under six bytes cannot hold format, count and division; a longer header is allowed, and
        // its extra bytes are stepped over because the chunk walk starts at headerStart + 8 +
        // headerLength.
        if (headerLength < 6 || headerStart + 8 + headerLength > total)
            return "its header is damaged (it gives its own length as " + std::to_string (headerLength) + " bytes)";

        if (format > 2)
            return "it is of format " + std::to_string (format) + " (formats 0, 1 and 2 exist)";

        if (format == 0 && announced != 1)
            return "it is of format 0, which holds one track, but announces " + describeTracks (announced);

        // Chunks of other types are skipped, as the format asks of a reader.
        tracks.clear();
        tracks.reserve (announced);
        auto position = headerStart + 8 + headerLength;

        // Only MTrk chunks count toward the announced number, so the walk goes past chunks of
        // other types until enough tracks are found or the data runs out; a format 1 or 2 header
        // announcing zero tracks yields an empty list and no error.
        while (tracks.size() < announced)
        {
            // One-based, for messages such as "track 2 of 3 is cut short".
            const auto trackNumber = std::to_string (tracks.size() + 1) + " of " + std::to_string (announced);

            if (position >= total)
                return "it holds " + std::to_string (tracks.size()) + " of the " + describeTracks (announced)
                     + " its header announces";

            uint8_t chunk[8] = {};

            // The first test catches a chunk header that the data ends part way through.
            if (position + 8 > total || ! readExactly (stream, position, chunk, 8))
                return "it is cut short before track " + trackNumber;

            // Widened to 64 bits so that position + 8 + length cannot overflow for any 32-bit
            // length.
            const auto length = static_cast<juce::int64> (juce::ByteOrder::bigEndianInt (chunk + 4));
            const bool isTrack = std::memcmp (chunk, "MTrk", 4) == 0;

            if (position + 8 + length > total)
                return isTrack ? "track " + trackNumber + " is cut short" : "it is cut short before track " + trackNumber;

            // The recorded start skips the 8-byte chunk header, so a reader sees only the track's
            // events.
            if (isTrack)
                tracks.push_back ({ position + 8, length });

            position += 8 + length;
        }

        return {};
    }

    std::string MidiSchedule::load (const std::string& path, double sampleRate, MidiSchedule& result)
    {
        const auto name = "MIDI file '" + path + "'";
        struct stat info {};

        // stat runs first so that a missing path and a directory get their own messages before any
        // stream is opened.
        if (::stat (path.c_str(), &info) != 0)
            return errno == ENOENT ? name + " does not exist" : "cannot open " + name + ": " + std::strerror (errno);

        if (S_ISDIR (info.st_mode))
            return name + " is a directory";

        // getChildFile resolves a relative path against the working directory and leaves an
        // absolute one as it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
        auto fileStream = std::make_unique<juce::FileInputStream> (file);

        if (fileStream->failedToOpen())
            return "cannot open " + name + ": " + fileStream->getStatus().getErrorMessage().toStdString();

        // A regular file is kept open and later read at several offsets by the per-track readers;
        // anything else is copied to memory first.
        if (S_ISREG (info.st_mode))
            return fromStream (std::move (fileStream), name, sampleRate, result);

        // `--midi <(make-song)`: a pipe is read once, front to back.
        try
        {
            juce::MemoryBlock bytes;
            // Asking for one byte more than the limit tells a pipe holding exactly
            // maximumPipedFileSize bytes, which is accepted, from a larger one, which is refused.
            fileStream->readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumPipedFileSize + 1));

            if (static_cast<juce::int64> (bytes.getSize()) > maximumPipedFileSize)
                return name + ": the MIDI file is too large to take from " + FileKind::describe (info.st_mode)
                     + " (more than " + std::to_string (maximumPipedFileSize >> 20) + " MB); give it as a file";

            return fromStream (std::make_unique<juce::MemoryInputStream> (std::move (bytes)), name, sampleRate, result);
        }
        catch (const std::bad_alloc&)
        {
            return name + ": the MIDI file is too large for the memory available";
        }
    }

    std::string MidiSchedule::fromStream (std::unique_ptr<juce::InputStream> source, const std::string& name,
                                          double sampleRate, MidiSchedule& result)
    {
        try
        {
            // Built locally and moved into `result` only at the very end, so every early return
            // leaves `result` as it was.
            MidiSchedule schedule;
            schedule.name = name;
            schedule.sampleRate = sampleRate;
            short timeFormat = 0;

            if (auto problem = findTracks (*source, timeFormat, schedule.chunks); ! problem.empty())
                return name + notReadable + problem;

            // Tick lengths derive from the division; a zero would divide by zero
            // (quarter-note division) or by a zero frame size (SMPTE division).
            if (timeFormat == 0 || (timeFormat < 0 && ((timeFormat & 0xff) == 0 || (-(timeFormat >> 8)) <= 0)))
                return name + ": the MIDI file has no usable time division";

            schedule.smpteTime = timeFormat < 0;
            // Example: SMPTE division 0xE728 reads as -6360; its high byte shifted down is -25,
            // negated to 25 frames per second, and the low byte 0x28 gives 40 ticks per frame, so
            // 1000 ticks per second.
            schedule.smpteTicksPerSecond = static_cast<double> ((-(timeFormat >> 8)) * (timeFormat & 0xff));
            // For a quarter-note division of 480 this is 1/480 of a quarter note; secondsPerTick
            // below then starts at 0.5/480, about 0.00104 s.
            schedule.tickLength = 1.0 / (timeFormat & 0x7fff);
            schedule.secondsPerTick = 0.5 * schedule.tickLength;   // 120 bpm until a tempo says otherwise
            // Moved in only after findTracks is done with it, since every reader below reads
            // through schedule.stream.
            schedule.stream = std::move (source);

            // Everything is checked before the render starts, so a damaged track
            // is refused before any output exists.
            const auto numTracks = schedule.chunks.size();
            const auto bufferSize = bufferSizeFor (numTracks);

            for (size_t track = 0; track < numTracks; ++track)
            {
                // Each pass makes a fresh reader whose buffer is freed at the end of the pass, so
                // the check holds one track buffer at a time.
                MidiTrackReader reader (*schedule.stream, schedule.chunks[track].start, schedule.chunks[track].length, bufferSize);
                MidiTrackReader::Event event;

                // The events themselves are thrown away; the loop ends at the end of the track or
                // at the first damage.
                while (reader.next (event))
                {
                }

                if (! reader.problem().empty())
                    return name + notReadable + "track " + std::to_string (track + 1) + " of " + std::to_string (numTracks)
                         + " " + reader.problem();
            }

            // Reads each track's first event again from its start; a failure here means the bytes
            // changed after the check.
            if (auto problem = schedule.startReading(); ! problem.empty())
                return problem;

            result = std::move (schedule);
            return {};
        }
        catch (const std::bad_alloc&)
        {
            return name + ": the MIDI file is too large for the memory available";
        }
    }

    std::string MidiSchedule::fromMidiFile (const juce::MidiFile& midiFile, double sampleRate, MidiSchedule& result)
    {
        juce::MemoryOutputStream bytes;

        // Writes the tracks out as a format 1 file, which then goes through the same checks as a
        // file on disk.
        if (! midiFile.writeTo (bytes, 1))
            return "the MIDI file could not be written";

        // The true flag makes the stream keep its own copy of the bytes, so it outlives the local
        // `bytes`.
        return fromStream (std::make_unique<juce::MemoryInputStream> (bytes.getMemoryBlock(), true), "the MIDI file",
                           sampleRate, result);
    }

    std::string MidiSchedule::startReading()
    {
        const auto numTracks = chunks.size();
        const auto bufferSize = bufferSizeFor (numTracks);
        readers.clear();
        readers.reserve (numTracks);
        // nextOfTrack[t] holds the event track t will deliver next; a queue entry names only the
        // track and that event's tick.
        nextOfTrack.assign (numTracks, {});
        queue.clear();
        queue.reserve (numTracks);

        for (size_t track = 0; track < numTracks; ++track)
        {
            readers.emplace_back (*stream, chunks[track].start, chunks[track].length, bufferSize);

            // A track that ends before any event, for instance one holding only End of Track, gets
            // no queue entry and takes no part in the merge.
            if (readers.back().next (nextOfTrack[track]))
                queue.emplace_back (nextOfTrack[track].tick, static_cast<uint32_t> (track));
            else if (! readers.back().problem().empty())
                return name + notReadable + "track " + std::to_string (track + 1) + " " + readers.back().problem();
        }

        // std::greater turns the heap into a min-heap; pairs compare by tick and then by track
        // index, so at equal ticks the lower track comes out first.
        std::make_heap (queue.begin(), queue.end(), std::greater<QueueEntry>());
        return {};
    }

    void MidiSchedule::applyTimeBreak (double atTick)
    {
        // Example: at 0.5/480 s per tick, a break at tick 960 after one at tick 0 adds 1 second.
        secondsAtLastBreak += (atTick - lastBreakTick) * secondsPerTick;
        lastBreakTick = atTick;
    }

    double MidiSchedule::secondsAt (double atTick) const
    {
        if (smpteTime)
            return atTick / smpteTicksPerSecond;

        // Times between breaks are linear: seconds at the last break plus the ticks since then at
        // the current rate.
        return secondsAtLastBreak + (atTick - lastBreakTick) * secondsPerTick;
    }

    const MidiSchedule::Event* MidiSchedule::peek()
    {
        // Calling peek again without pop returns the same event.
        if (hasCurrent)
            return &current;

        while (! queue.empty())
        {
            std::pop_heap (queue.begin(), queue.end(), std::greater<QueueEntry>());
            const auto track = queue.back().second;
            queue.pop_back();

            // A copy, because next() below overwrites nextOfTrack[track] with the track's
            // following event.
            const auto event = nextOfTrack[track];
            auto& reader = readers[track];

            // Refilling at once keeps every track's earliest pending event in the heap, and ticks
            // within a track never go down, since deltas are unsigned; that is what keeps the
            // merge in tick, track and file order.
            if (reader.next (nextOfTrack[track]))
            {
                queue.emplace_back (nextOfTrack[track].tick, track);
                std::push_heap (queue.begin(), queue.end(), std::greater<QueueEntry>());
            }
            else if (! reader.problem().empty())
            {
                readProblem = name + notReadable + "track " + std::to_string (track + 1) + " " + reader.problem();
                // Clearing the queue makes every later peek return null, while problem() keeps the
                // reason.
                queue.clear();
                return nullptr;
            }

            // Every tick before this one has been seen in every track, so the
            // tempo map is complete up to here. A change on this very tick
            // moves nothing that happens on it.
            switch (event.kind)
            {
                case MidiTrackReader::Kind::tempo:
                    applyTimeBreak (event.tick);
                    // Example: with tickLength 1/480 and 600000 microseconds per quarter,
                    // secondsPerTick becomes 0.6/480 = 0.00125 s.
                    secondsPerTick = tickLength * (event.microsecondsPerQuarter / 1000000.0);
                    break;

                case MidiTrackReader::Kind::timeSignature:
                    // No rate changes here; the running sum only restarts at this tick.
                    applyTimeBreak (event.tick);
                    break;

                case MidiTrackReader::Kind::channel:
                    // In SMPTE time secondsAt ignores the tempo map and uses the fixed
                    // ticks-per-second rate.
                    current.sample = samplePositionFor (secondsAt (event.tick), sampleRate);
                    // Size 2 is a program change or channel pressure, which carry a single data
                    // byte.
                    current.message = event.size == 2 ? juce::MidiMessage (event.bytes[0], event.bytes[1])
                                                      : juce::MidiMessage (event.bytes[0], event.bytes[1], event.bytes[2]);
                    hasCurrent = true;
                    return &current;

                case MidiTrackReader::Kind::other:
                    break;
            }
        }

        // Reached once every track has ended, or after a read problem emptied the queue.
        return nullptr;
    }

    void MidiSchedule::pop()
    {
        // The held event is dropped, so the next peek takes a new one from the heap.
        hasCurrent = false;
    }
}
