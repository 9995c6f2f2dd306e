/*
 * Tests MidiSchedule, which turns a Standard MIDI File into MIDI messages stamped with sample
 * positions and hands them out through peek and pop. The tests cover rounding from seconds to
 * samples, tempo maps held in another track, merge order across tracks, SMPTE time, error text for
 * missing or damaged files, oddities that must still be read whole, and running out of memory. A
 * randomized test also compares every placement against JUCE's own MidiFile reading. Loading
 * functions return an error string, which is empty on success.
 */
#include "MidiSchedule.h"

#include "RenderTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>

#include <cstdint>
#include <string>
#include <vector>

using velthorn::render::MidiSchedule;

namespace
{
    using testsupport::TempDirectory;

    // Every event the schedule delivers, in order.
    std::vector<MidiSchedule::Event> drain (MidiSchedule& schedule)
    {
        // The loop peeks until nothing is left and pops each event. problem() must still be empty
        // afterwards, so a schedule that stops early because of a fault fails the calling test.
        std::vector<MidiSchedule::Event> events;

        for (const MidiSchedule::Event* event; (event = schedule.peek()) != nullptr; schedule.pop())
            events.push_back (*event);

        EXPECT_EQ (schedule.problem(), "");
        return events;
    }
    using rendertest::TempoChange;
    using rendertest::tempoTrack;

    // One row of the rounding table: a time in seconds, a sample rate, and the sample index it
    // should land on.
    struct RoundingCase
    {
        double seconds;
        double sampleRate;
        int64_t expected;
    };

    // GoogleTest uses this to print a readable name for the row when a case fails.
    void PrintTo (const RoundingCase& c, std::ostream* os)
    {
        *os << c.seconds << " s at " << c.sampleRate << " Hz";
    }

    class SamplePosition : public ::testing::TestWithParam<RoundingCase>
    {
    };

    TEST_P (SamplePosition, IsTheNearestSampleWithHalvesRoundingUp)
    {
        // Halves round up. For example, 2.5/1024 s at 1024 Hz is 2.5 samples and gives 3, and
        // 0.5/1024 s gives 1. 3.4999/1024 s stays at 3.
        EXPECT_EQ (MidiSchedule::samplePositionFor (GetParam().seconds, GetParam().sampleRate), GetParam().expected);
    }

    // A rate of 1024 Hz keeps every time below exact in binary.
    INSTANTIATE_TEST_SUITE_P (
        Table, SamplePosition,
        ::testing::Values (RoundingCase { 0.0, 48000.0, 0 },
                           RoundingCase { 1.0, 48000.0, 48000 },
                           RoundingCase { 0.5, 44100.0, 22050 },
                           RoundingCase { 2.0 / 1024.0, 1024.0, 2 },
                           RoundingCase { 2.25 / 1024.0, 1024.0, 2 },
                           RoundingCase { 2.5 / 1024.0, 1024.0, 3 },
                           RoundingCase { 2.75 / 1024.0, 1024.0, 3 },
                           RoundingCase { 0.5 / 1024.0, 1024.0, 1 },
                           RoundingCase { 0.25 / 1024.0, 1024.0, 0 },
                           RoundingCase { 3.4999 / 1024.0, 1024.0, 3 },
                           RoundingCase { 3600.0, 192000.0, 691200000 }));

    TEST (MidiSchedule, FollowsATempoMapWithChangesInAnotherTrack)
    {
        // The tempo values are in microseconds per quarter note. At 960 ticks per quarter, tick
        // 1800 falls at 0.5 s plus 840/960 × 0.4 s, which is 0.85 s, or 40800 samples at 48000 Hz.
        const std::vector<TempoChange> tempoMap { { 0, 500000 }, { 960, 400000 }, { 1800, 600000 }, { 3000, 250000 } };
        const std::vector<int64_t> ticks { 0, 1, 480, 959, 960, 961, 1501, 1800, 2222, 3000, 3001, 10000 };

        juce::MidiMessageSequence controls;

        // Each controller value is its index in ticks, so every delivered event can be matched to
        // the tick it was placed at.
        for (size_t i = 0; i < ticks.size(); ++i)
            controls.addEvent (juce::MidiMessage::controllerEvent (1, 5, static_cast<int> (i)), static_cast<double> (ticks[i]));

        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);
        // The tempo changes sit in their own track, so the schedule has to apply one track's tempo
        // map to another track's events.
        file.addTrack (tempoTrack (tempoMap));
        file.addTrack (controls);

        for (const int rate : { 44100, 48000, 96000 })
        {
            MidiSchedule schedule;
            ASSERT_EQ (MidiSchedule::fromMidiFile (file, rate, schedule), "");
            const auto events = drain (schedule);
            // Only the controller events should come out, so the count matches the number of ticks
            // exactly.
            ASSERT_EQ (events.size(), ticks.size()) << "the tempo events themselves are not delivered";

            for (size_t i = 0; i < ticks.size(); ++i)
            {
                EXPECT_EQ (events[i].message.getControllerValue(), static_cast<int> (i));
                // tickToSample is computed independently of MidiSchedule, using the same map and
                // division.
                EXPECT_EQ (events[i].sample, rendertest::tickToSample (ticks[i], tempoMap, 960, rate))
                    << "tick " << ticks[i] << " at " << rate << " Hz";
            }
        }
    }

    TEST (MidiSchedule, MergesTracksInTimeOrderAndKeepsTrackOrderForEqualTimes)
    {
        juce::MidiMessageSequence first, second, third;
        first.addEvent (juce::MidiMessage::controllerEvent (1, 2, 10), 100.0);
        first.addEvent (juce::MidiMessage::controllerEvent (1, 2, 11), 300.0);
        first.addEvent (juce::MidiMessage::controllerEvent (1, 2, 12), 300.0);
        second.addEvent (juce::MidiMessage::controllerEvent (2, 2, 20), 50.0);
        second.addEvent (juce::MidiMessage::controllerEvent (2, 2, 21), 300.0);
        third.addEvent (juce::MidiMessage::controllerEvent (3, 2, 30), 300.0);
        // MidiMessageSequence stores events by time, so 31 at tick 200 ends up ahead of 30 at tick
        // 300 even though it was added after it.
        third.addEvent (juce::MidiMessage::controllerEvent (3, 2, 31), 200.0);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (first);
        file.addTrack (second);
        file.addTrack (third);

        MidiSchedule schedule;
        ASSERT_EQ (MidiSchedule::fromMidiFile (file, 48000.0, schedule), "");

        std::vector<int> order;

        for (const auto& event : drain (schedule))
            order.push_back (event.message.getControllerValue());

        // Times 50, 100 and 200 come first. At tick 300 the track order decides: the first track
        // gives 11 and 12, then the second gives 21, then the third gives 30.
        EXPECT_EQ (order, (std::vector<int> { 20, 10, 31, 11, 12, 21, 30 }));
    }

    TEST (MidiSchedule, LeavesOutMetaEventsButKeepsAllMidiTraffic)
    {
        juce::MidiMessageSequence track;
        // The two meta events at tick 0 must be dropped, leaving the four channel messages in
        // their original order.
        track.addEvent (juce::MidiMessage::textMetaEvent (3, "lead"), 0.0);
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0.0);
        track.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0.0);
        track.addEvent (juce::MidiMessage::controllerEvent (1, 3, 0), 10.0);
        track.addEvent (juce::MidiMessage::pitchWheel (1, 100), 20.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 30.0);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (96);
        file.addTrack (track);

        MidiSchedule schedule;
        ASSERT_EQ (MidiSchedule::fromMidiFile (file, 48000.0, schedule), "");
        const auto events = drain (schedule);
        ASSERT_EQ (events.size(), 4u);

        for (const auto& event : events)
            EXPECT_FALSE (event.message.isMetaEvent());

        EXPECT_TRUE (events[0].message.isNoteOn());
        EXPECT_TRUE (events[1].message.isController());
        EXPECT_TRUE (events[2].message.isPitchWheel());
        EXPECT_TRUE (events[3].message.isNoteOff());
    }

    TEST (MidiSchedule, ReadsSmpteTime)
    {
        // 25 frames of 40 ticks: a millisecond per tick, whatever the tempo.
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (250000), 0.0);
        track.addEvent (juce::MidiMessage::controllerEvent (1, 5, 64), 1234.0);

        juce::MidiFile file;
        file.setSmpteTimeFormat (25, 40);
        file.addTrack (track);

        MidiSchedule schedule;
        ASSERT_EQ (MidiSchedule::fromMidiFile (file, 8000.0, schedule), "");
        const auto events = drain (schedule);
        ASSERT_EQ (events.size(), 1u);
        // 1234 ticks of one millisecond each is 1.234 s, which is 9872 samples at 8000 Hz. The
        // tempo event at tick 0 has no effect on this.
        EXPECT_EQ (events[0].sample, 9872);
    }

    TEST (MidiSchedule, RefusesAFileWithoutATimeDivision)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::controllerEvent (1, 5, 64), 10.0);

        juce::MidiFile file;
        // A division of zero leaves nothing to turn ticks into time, so the load must fail and say
        // why.
        file.setTicksPerQuarterNote (0);
        file.addTrack (track);

        MidiSchedule schedule;
        EXPECT_NE (MidiSchedule::fromMidiFile (file, 48000.0, schedule).find ("time division"), std::string::npos);
        // A failed load leaves the schedule with nothing to deliver.
        EXPECT_EQ (schedule.peek(), nullptr);
    }

    TEST (MidiSchedule, LoadsFromAFileRelativeToTheWorkingDirectory)
    {
        TempDirectory dir;
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::controllerEvent (1, 5, 64), 480.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        rendertest::writeMidiFile (dir.path ("song.mid"), file);

        // The working directory is shared by the whole process, so it is put back before any
        // ASSERT can return early.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE (juce::File (dir.root()).setAsCurrentWorkingDirectory());

        MidiSchedule schedule;
        const auto error = MidiSchedule::load ("song.mid", 48000.0, schedule);
        previous.setAsCurrentWorkingDirectory();

        ASSERT_EQ (error, "");
        const auto events = drain (schedule);
        ASSERT_EQ (events.size(), 1u);
        // 480 ticks is one quarter note, which at 120 bpm is 0.5 s, or 24000 samples at 48000 Hz.
        EXPECT_EQ (events[0].sample, 24000);
    }

    // One failing load: the file name to create, its contents, and text the error must contain.
    struct BadMidiFile
    {
        std::string name;
        std::vector<uint8_t> bytes;   // empty name and bytes: the folder itself
        std::string expectedText;
    };

    void PrintTo (const BadMidiFile& c, std::ostream* os)
    {
        *os << (c.name.empty() ? "(a folder)" : c.name);
    }

    class MidiScheduleLoad : public ::testing::TestWithParam<BadMidiFile>
    {
    };

    TEST_P (MidiScheduleLoad, FailsWithAReason)
    {
        TempDirectory dir;
        const auto& c = GetParam();
        // An empty name means the load is pointed at the temporary folder itself.
        const auto path = c.name.empty() ? dir.root() : dir.path (c.name);

        // missing.mid is never written, so it tests a path that does not exist. empty.mid is
        // written even though it has no bytes.
        if (! c.bytes.empty() || c.name == "empty.mid")
            rendertest::writeBytes (path, c.bytes);

        MidiSchedule schedule;
        const auto error = MidiSchedule::load (path, 48000.0, schedule);

        EXPECT_NE (error.find (c.expectedText), std::string::npos) << "got: " << error;
        // Every error must begin by naming the file in the form used by fromStream's description
        // argument.
        EXPECT_NE (error.find ("MIDI file '" + path + "'"), std::string::npos) << "names the file: " << error;
    }

    // A valid one-track file: header, then a track with one control change.
    const std::vector<uint8_t> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0 };
    const std::vector<uint8_t> track { 'M', 'T', 'r', 'k', 0, 0, 0, 8, 0x00, 0xB0, 0x05, 0x40, 0x00, 0xFF, 0x2F, 0x00 };

    // Appends b to a, leaving off its last dropAtEnd bytes. The cut.mid case uses this to drop 5
    // bytes so the track ends too early.
    std::vector<uint8_t> join (std::vector<uint8_t> a, const std::vector<uint8_t>& b, size_t dropAtEnd = 0)
    {
        a.insert (a.end(), b.begin(), b.end() - static_cast<std::ptrdiff_t> (dropAtEnd));
        return a;
    }

    const std::vector<uint8_t> endOfTrack { 0x00, 0xFF, 0x2F, 0x00 };

    // Builds a whole file at 480 ticks per quarter note from track bodies, with a chosen format
    // and announced track count.
    std::vector<uint8_t> fileOf (const std::vector<std::vector<uint8_t>>& tracks, int format = 1, int announced = -1)
    {
        return rendertest::midiFileBytes (format, 480, tracks, announced);
    }

    // Overwrites the last byte of the header chunk's big-endian length, so the header claims a
    // size different from the six bytes that follow.
    std::vector<uint8_t> withHeaderLength (std::vector<uint8_t> bytes, uint8_t length)
    {
        bytes[7] = length;
        return bytes;
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, MidiScheduleLoad,
        ::testing::Values (BadMidiFile { "missing.mid", {}, "does not exist" },
                           BadMidiFile { "", {}, "is a directory" },
                           BadMidiFile { "empty.mid", {}, "not a readable Standard MIDI File: it is empty" },
                           BadMidiFile { "text.mid", { 'h', 'e', 'l', 'l', 'o', '\n' },
                                         "not a readable Standard MIDI File: it does not begin with a MIDI header" },
                           BadMidiFile { "cut.mid", join (header, track, 5),
                                         "not a readable Standard MIDI File: track 1 of 1 is cut short" },
                           BadMidiFile { "headonly.mid", std::vector<uint8_t> (header.begin(), header.begin() + 10),
                                         "not a readable Standard MIDI File: its header is cut short" }));

    // Files whose damage the reader must name: what, in which track, where.
    INSTANTIATE_TEST_SUITE_P (
        Damage, MidiScheduleLoad,
        ::testing::Values (
            BadMidiFile { "too-few-tracks.mid", fileOf ({ endOfTrack }, 1, 2), "it holds 1 of the 2 tracks its header announces" },
            BadMidiFile { "format-3.mid", fileOf ({ endOfTrack }, 3), "it is of format 3 (formats 0, 1 and 2 exist)" },
            BadMidiFile { "format-0-of-two.mid", fileOf ({ endOfTrack, endOfTrack }, 0),
                          "it is of format 0, which holds one track, but announces 2 tracks" },
            BadMidiFile { "short-header.mid", withHeaderLength (fileOf ({ endOfTrack }), 2), "its header is damaged" },
            BadMidiFile { "no-status.mid", fileOf ({ { 0x00, 0x05, 0x40, 0x00, 0xFF, 0x2F, 0x00 } }),
                          "track 1 of 1 has a data byte with no status byte before it (at byte 22 of the file)" },
            BadMidiFile { "long-delta.mid", fileOf ({ { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 0x05, 0x40 } }),
                          "track 1 of 1 has a variable-length number longer than four bytes" },
            BadMidiFile { "event-cut.mid", fileOf ({ { 0x00, 0xB0, 0x05 } }), "track 1 of 1 ends in the middle of an event" },
            BadMidiFile { "delta-cut.mid", fileOf ({ { 0x00, 0xB0, 0x05, 0x40, 0x81 } }), "track 1 of 1 ends in the middle of an event" },
            BadMidiFile { "status-for-data.mid", fileOf ({ { 0x00, 0xB0, 0x05, 0x90, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00 } }),
                          "track 1 of 1 has a status byte where a data byte belongs (at byte 25 of the file)" },
            BadMidiFile { "meta-past-track.mid", fileOf ({ { 0x00, 0xFF, 0x01, 0x10, 'a' } }),
                          "track 1 of 1 ends in the middle of an event" },
            BadMidiFile { "sysex-past-track.mid", fileOf ({ { 0x00, 0xF0, 0x05, 0x7E, 0xF7 } }),
                          "track 1 of 1 ends in the middle of an event" },
            BadMidiFile { "second-track.mid", fileOf ({ endOfTrack, { 0x00, 0xB0, 0x05, 0x40, 0x00, 0x06 } }),
                          "track 2 of 2 ends in the middle of an event" }),
        [] (const ::testing::TestParamInfo<BadMidiFile>& info)
        {
            // GoogleTest parameter names may hold only letters, digits and underscores. The
            // extension is cut off and hyphens are replaced, so "too-few-tracks.mid" becomes
            // "too_few_tracks".
            auto name = info.param.name.substr (0, info.param.name.find ('.'));
            std::replace (name.begin(), name.end(), '-', '_');
            return name;
        });

    // A file that is unusual but still readable, together with the controller values it must
    // deliver.
    struct OddButWhole
    {
        std::string label;
        std::vector<uint8_t> bytes;
        std::vector<int> values;   // the controller values delivered, in order
    };

    void PrintTo (const OddButWhole& c, std::ostream* os)
    {
        *os << c.label;
    }

    class MidiScheduleOddFile : public ::testing::TestWithParam<OddButWhole>
    {
    };

    TEST_P (MidiScheduleOddFile, IsReadWhole)
    {
        MidiSchedule schedule;
        // The memory stream copies the bytes, and fromStream takes ownership of it. The
        // description string is the prefix that error messages start with.
        ASSERT_EQ (MidiSchedule::fromStream (std::make_unique<juce::MemoryInputStream> (GetParam().bytes.data(), GetParam().bytes.size(), true),
                                             "MIDI file 'odd.mid'", 48000.0, schedule),
                   "");

        std::vector<int> values;

        for (const auto& event : drain (schedule))
            values.push_back (event.message.getControllerValue());

        EXPECT_EQ (values, GetParam().values);
    }

    std::vector<uint8_t> riffWrapped (const std::vector<uint8_t>& midi)
    {
        // The literal contains NUL bytes, so its length of 16 is given explicitly; without it, the
        // string would stop at the first NUL.
        const std::string riff ("RIFF\0\0\0\0RMIDdata", 16);
        std::vector<uint8_t> bytes (riff.begin(), riff.end());

        // The data chunk's length is written as four little-endian bytes, lowest byte first.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back (static_cast<uint8_t> (midi.size() >> shift));

        bytes.insert (bytes.end(), midi.begin(), midi.end());
        return bytes;
    }

    std::vector<uint8_t> withAlienChunkFirst (const std::vector<uint8_t>& midi)
    {
        // The 14-byte header chunk is kept at the front, and an unknown 3-byte chunk is inserted
        // before the track so the reader has to skip it.
        std::vector<uint8_t> bytes (midi.begin(), midi.begin() + 14);
        bytes.insert (bytes.end(), { 'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3 });
        bytes.insert (bytes.end(), midi.begin() + 14, midi.end());
        return bytes;
    }

    std::vector<uint8_t> withLongerHeader (const std::vector<uint8_t>& midi)
    {
        std::vector<uint8_t> bytes (midi.begin(), midi.begin() + 14);
        // The header now claims 8 bytes, and the two extra bytes must be skipped before the track
        // chunk.
        bytes[7] = 8;
        bytes.insert (bytes.end(), { 0xAB, 0xCD });
        bytes.insert (bytes.end(), midi.begin() + 14, midi.end());
        return bytes;
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, MidiScheduleOddFile,
        ::testing::Values (
            OddButWhole { "riff_wrapped", riffWrapped (join (header, track)), { 0x40 } },
            OddButWhole { "alien_chunk_skipped", withAlienChunkFirst (join (header, track)), { 0x40 } },
            OddButWhole { "longer_header", withLongerHeader (join (header, track)), { 0x40 } },
            OddButWhole { "bytes_after_the_last_track", join (join (header, track), { 0, 0, 0 }), { 0x40 } },
            OddButWhole { "no_end_of_track", fileOf ({ { 0x00, 0xB0, 0x05, 0x41 } }), { 0x41 } },
            OddButWhole { "nothing_read_after_end_of_track", fileOf ({ { 0x00, 0xB0, 0x05, 0x41, 0x00, 0xFF, 0x2F, 0x00, 0x05 } }), { 0x41 } },
            OddButWhole { "running_status_over_meta_and_sysex",
                          fileOf ({ { 0x00, 0xB0, 0x05, 0x01, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x05, 0x02,
                                      0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0x05, 0x03, 0x00, 0xFF, 0x2F, 0x00 } }),
                          { 0x01, 0x02, 0x03 } },
            OddButWhole { "a_system_message_is_skipped", fileOf ({ { 0x00, 0xB0, 0x05, 0x01, 0x00, 0xF2, 0x10, 0x20, 0x00, 0xB0, 0x05, 0x02 } }),
                          { 0x01, 0x02 } },
            OddButWhole { "no_tracks", fileOf ({}), {} }),
        [] (const ::testing::TestParamInfo<OddButWhole>& info) { return info.param.label; });

    // Reading fails with an allocation as it would where memory runs out.
    class StreamWithoutMemory final : public juce::InputStream
    {
    public:
        // The stream claims a length of 1 MiB, and every read throws bad_alloc, imitating an
        // allocation that fails partway through loading.
        juce::int64 getTotalLength() override { return 1 << 20; }
        bool isExhausted() override { return false; }
        int read (void*, int) override { throw std::bad_alloc(); }
        juce::int64 getPosition() override { return 0; }
        bool setPosition (juce::int64) override { return true; }
    };

    TEST (MidiSchedule, RunningOutOfMemorySaysTheFileIsTooLarge)
    {
        MidiSchedule schedule;
        const auto error = MidiSchedule::fromStream (std::make_unique<StreamWithoutMemory>(), "MIDI file 'huge.mid'", 48000.0, schedule);

        // The failure is reported as a size problem with the file's description in front, not
        // passed on as an exception.
        EXPECT_EQ (error, "MIDI file 'huge.mid': the MIDI file is too large for the memory available");
        EXPECT_EQ (schedule.peek(), nullptr);
    }

    // The framework's own reading, as the renderer once placed events: every
    // track converted to seconds through the tempo map, channel messages
    // merged by a stable sort on time.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> placedByTheFramework (const std::vector<uint8_t>& bytes, double rate)
    {
        // Passing false makes the stream read the caller's bytes without copying them; bytes
        // outlives the stream.
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (stream, false));
        // After this call, timestamps are in seconds, worked out through the file's tempo map,
        // which may be spread over several tracks.
        file.convertTimestampTicksToSeconds();

        struct Timed
        {
            double seconds;
            const juce::MidiMessage* message;
        };

        std::vector<Timed> merged;

        // System exclusive events are skipped as well as meta events, matching what the schedule
        // delivers.
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                    merged.push_back ({ holder->message.getTimeStamp(), &holder->message });

        // A stable sort keeps the track order for equal times, the same rule the merge test
        // checks.
        std::stable_sort (merged.begin(), merged.end(), [] (const Timed& a, const Timed& b) { return a.seconds < b.seconds; });

        std::vector<std::pair<int64_t, std::vector<uint8_t>>> placed;

        for (const auto& event : merged)
            placed.emplace_back (MidiSchedule::samplePositionFor (event.seconds, rate),
                                 std::vector<uint8_t> (event.message->getRawData(), event.message->getRawData() + event.message->getRawDataSize()));

        return placed;
    }

    // A random but well-formed file: tempo and time signature changes in any
    // track, control changes, program changes and pitch bend with and
    // without running status, text and system exclusive events between them.
    std::vector<uint8_t> randomSong (juce::Random& random)
    {
        // Each song has between one and five tracks.
        std::vector<std::vector<uint8_t>> tracks (static_cast<size_t> (1 + random.nextInt (5)));

        for (auto& body : tracks)
        {
            uint8_t running = 0;

            for (int i = random.nextInt (60); --i >= 0;)
            {
                // A quarter of the deltas are zero, and the rest are below 3000. That fits in at
                // most two variable-length bytes: for example, 300 is written as 0x82 then 0x2C.
                const auto delta = random.nextInt (4) == 0 ? 0 : random.nextInt (3000);

                if (delta >= 128)
                    body.push_back (static_cast<uint8_t> (0x80 | (delta >> 7)));

                body.push_back (static_cast<uint8_t> (delta & 0x7f));

                const auto kind = random.nextInt (10);
                const auto data = [&random] { return static_cast<uint8_t> (random.nextInt (128)); };

                if (kind == 0)
                {
                    // The tempo ranges from 100000 to 1999999 microseconds per quarter note and is
                    // written as three big-endian bytes.
                    const auto tempo = 100000 + random.nextInt (1900000);
                    body.insert (body.end(), { 0xFF, 0x51, 0x03, static_cast<uint8_t> (tempo >> 16),
                                               static_cast<uint8_t> (tempo >> 8), static_cast<uint8_t> (tempo) });
                }
                else if (kind == 1)
                {
                    body.insert (body.end(), { 0xFF, 0x58, 0x04, 3, 2, 24, 8 });
                }
                else if (kind == 2)
                {
                    body.insert (body.end(), { 0xFF, 0x01, 0x02, 'h', 'i' });
                }
                else if (kind == 3)
                {
                    body.insert (body.end(), { 0xF0, 0x03, 0x7E, data(), 0xF7 });
                }
                else
                {
                    // Controller changes are picked three times out of five, and program changes
                    // and pitch bend once each, on a random channel from 0 to 15.
                    const uint8_t types[] = { 0xB0, 0xB0, 0xB0, 0xC0, 0xE0 };
                    const auto status = static_cast<uint8_t> (types[random.nextInt (5)] | random.nextInt (16));

                    // The status byte is left out only when it repeats the previous one and a coin
                    // toss says so. running is not reset by meta or sysex events, so running
                    // status also crosses them.
                    if (status != running || random.nextBool())
                        body.push_back (status);

                    running = status;
                    body.push_back (data());

                    // A program change carries one data byte, while controller and pitch bend
                    // messages carry two.
                    if ((status & 0xF0) != 0xC0)
                        body.push_back (data());
                }
            }

            body.insert (body.end(), endOfTrack.begin(), endOfTrack.end());
        }

        // The last choice packs a frame rate of -25 and 40 ticks per frame into one 16-bit
        // division, which gives 59176.
        const int divisions[] = { 96, 480, 960, 1000, static_cast<int> (static_cast<uint16_t> ((-25 << 8) | 40)) };
        return rendertest::midiFileBytes (1, divisions[random.nextInt (5)], tracks);
    }

    TEST (MidiSchedule, PlacesEveryEventWhereTheFrameworksOwnReadingDoes)
    {
        // The fixed seed produces the same 300 songs on every run, so a failure can be reproduced.
        juce::Random random (20);

        for (int song = 0; song < 300; ++song)
        {
            const auto bytes = randomSong (random);

            for (const double rate : { 44100.0, 48000.0, 96000.0 })
            {
                MidiSchedule schedule;
                ASSERT_EQ (MidiSchedule::fromStream (std::make_unique<juce::MemoryInputStream> (bytes.data(), bytes.size(), true),
                                                     "MIDI file 'random.mid'", rate, schedule),
                           "")
                    << "song " << song;

                std::vector<std::pair<int64_t, std::vector<uint8_t>>> placed;

                for (const auto& event : drain (schedule))
                    placed.emplace_back (event.sample, std::vector<uint8_t> (event.message.getRawData(),
                                                                             event.message.getRawData() + event.message.getRawDataSize()));

                // Both the sample position and the raw bytes of each event must match the
                // framework's placement, in the same order.
                ASSERT_EQ (placed, placedByTheFramework (bytes, rate)) << "song " << song << " at " << rate << " Hz";
            }
        }
    }

    TEST (MidiSchedule, TheFixtureBytesAreAValidFile)
    {
        // Guards the table above: the same bytes uncut are accepted.
        TempDirectory dir;
        // The cut.mid and headonly.mid cases are built from these bytes, so this test shows their
        // damage alone causes those failures.
        rendertest::writeBytes (dir.path ("whole.mid"), join (header, track));

        MidiSchedule schedule;
        ASSERT_EQ (MidiSchedule::load (dir.path ("whole.mid"), 48000.0, schedule), "");
        EXPECT_EQ (drain (schedule).size(), 1u);
    }
}
