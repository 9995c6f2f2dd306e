/*
 * Runs the player and recorder clients from two sides: the test thread wires ports by full name
 * and sets the playing and recordingArmed flags, while JACK's process threads move playPosition
 * and recordPosition. Each callback copies its frames first and then stores the new position with
 * release, so a reader that acquires the position also sees those frames. The two start times put
 * both clients' first periods on the server's frame clock.
 */
#include "JackPlayRecord.h"

#include "Polling.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace e2e
{
    namespace
    {
        // Registers a default-type audio port with no explicit buffer size, and throws naming
        // client and port on a null result, so the constructor never keeps a null port.
        jack_port_t* registerPort (JackClient& client, const char* name, unsigned long flags)
        {
            auto* const port = jack_port_register (client.get(), name, JACK_DEFAULT_AUDIO_TYPE, flags, 0);

            if (port == nullptr)
                throw std::runtime_error ("cannot register JACK port " + client.name() + ":" + name);

            return port;
        }
    }

    JackPlayRecord::JackPlayRecord (const JackServer& server, StereoBuffer signalToPlay, size_t framesToRecord)
        : signal (std::move (signalToPlay)),
          recorded (StereoBuffer::silence (framesToRecord))
    {
        player = server.openClient (JackServer::uniqueClientName ("player"));
        recorder = server.openClient (JackServer::uniqueClientName ("recorder"));

        playerPorts[0] = registerPort (*player, "out_left", JackPortIsOutput);
        playerPorts[1] = registerPort (*player, "out_right", JackPortIsOutput);
        recorderPorts[0] = registerPort (*recorder, "in_left", JackPortIsInput);
        recorderPorts[1] = registerPort (*recorder, "in_right", JackPortIsInput);

        // The callbacks are installed before jack_activate, because JACK takes a process callback
        // only on an inactive client; `this` is their argument, so the object must outlive both
        // clients.
        jack_set_process_callback (player->get(), playerProcess, this);
        jack_set_process_callback (recorder->get(), recorderProcess, this);
        jack_set_xrun_callback (player->get(), countXrun, this);
        jack_set_xrun_callback (recorder->get(), countXrun, this);

        // A throw here leaves the destructor unrun, but the clients already opened are still
        // closed by their unique_ptr members as construction unwinds.
        if (jack_activate (player->get()) != 0 || jack_activate (recorder->get()) != 0)
            throw std::runtime_error ("cannot activate the test's JACK clients on server " + server.name());
    }

    JackPlayRecord::~JackPlayRecord()
    {
        // Stop the callbacks before any member they use goes.
        recorder.reset();
        player.reset();
    }

    void JackPlayRecord::playInto (const std::string& leftInputPort, const std::string& rightInputPort)
    {
        player->connect (jack_port_name (playerPorts[0]), leftInputPort);
        player->connect (jack_port_name (playerPorts[1]), rightInputPort);
    }

    void JackPlayRecord::recordFrom (const std::string& leftOutputPort, const std::string& rightOutputPort)
    {
        recorder->connect (leftOutputPort, jack_port_name (recorderPorts[0]));
        recorder->connect (rightOutputPort, jack_port_name (recorderPorts[1]));
    }

    void JackPlayRecord::makePlayerTheOnlySourceOf (const std::string& inputPort)
    {
        // jack_port_name gives the full client:port name, which is the form each source is
        // compared against.
        const std::string ours[] = { jack_port_name (playerPorts[0]), jack_port_name (playerPorts[1]) };

        // The loop walks the list returned before it starts, so disconnecting inside the loop does
        // not disturb it; an unconnected port leaves nothing to do.
        for (const auto& source : player->connectionsOf (inputPort))
            if (std::find (std::begin (ours), std::end (ours), source) == std::end (ours))
                player->disconnect (source, inputPort);
    }

    void JackPlayRecord::startRecording() noexcept
    {
        recordingArmed.store (true, std::memory_order_release);
    }

    void JackPlayRecord::startPlaying() noexcept
    {
        playing.store (true, std::memory_order_release);
    }

    size_t JackPlayRecord::framesRecorded() const noexcept
    {
        // Acquire pairs with the release store in recorderProcess, so every frame below the
        // returned count is already written.
        return recordPosition.load (std::memory_order_acquire);
    }

    size_t JackPlayRecord::framesPlayed() const noexcept
    {
        return playPosition.load (std::memory_order_acquire);
    }

    bool JackPlayRecord::waitForFramesRecorded (size_t numFrames, std::chrono::milliseconds timeout) const
    {
        return testsupport::pollUntil (timeout, [this, numFrames] { return framesRecorded() >= numFrames; });
    }

    bool JackPlayRecord::waitForRecording (std::chrono::milliseconds timeout) const
    {
        return waitForFramesRecorded (recorded.size(), timeout);
    }

    StereoBuffer JackPlayRecord::recording() const
    {
        // The count is read once, so both channels are cut to the same length even while the
        // callback keeps writing past it.
        const auto available = framesRecorded();
        return { std::vector<float> (recorded.left.begin(), recorded.left.begin() + static_cast<std::ptrdiff_t> (available)),
                 std::vector<float> (recorded.right.begin(), recorded.right.begin() + static_cast<std::ptrdiff_t> (available)) };
    }

    int JackPlayRecord::xrunCount() const noexcept
    {
        return xruns.load (std::memory_order_relaxed);
    }

    std::string JackPlayRecord::describeState() const
    {
        return "played " + std::to_string (framesPlayed()) + " of " + std::to_string (signal.size())
               + " frames, recorded " + std::to_string (framesRecorded()) + " of " + std::to_string (recorded.size())
               + " frames, " + std::to_string (xrunCount()) + " xruns";
    }

    int JackPlayRecord::playerProcess (jack_nframes_t numFrames, void* selfPointer)
    {
        // Runs on JACK's process thread each period and writes every sample of both output
        // buffers: the signal where it plays and silence elsewhere.
        auto& self = *static_cast<JackPlayRecord*> (selfPointer);
        const size_t n = numFrames;
        float* const out[2] = { static_cast<float*> (jack_port_get_buffer (self.playerPorts[0], numFrames)),
                                static_cast<float*> (jack_port_get_buffer (self.playerPorts[1], numFrames)) };

        size_t copied = 0;

        if (self.playing.load (std::memory_order_acquire))
        {
            // Only this callback moves the position, so a relaxed read is current.
            const size_t position = self.playPosition.load (std::memory_order_relaxed);
            // position never exceeds signal.size(), so this cannot underflow; a 1000-frame signal
            // in 256-frame periods copies 256, 256, 256 and 232 frames, then 0 from then on.
            copied = std::min (n, self.signal.size() - position);

            // Only the first playing period sees position 0 when the signal is not empty, so the
            // start time is taken once.
            if (position == 0)
                self.playStartTime.store (jack_last_frame_time (self.player->get()), std::memory_order_relaxed);

            std::copy_n (self.signal.left.data() + position, copied, out[0]);
            std::copy_n (self.signal.right.data() + position, copied, out[1]);
            self.playPosition.store (position + copied, std::memory_order_release);
        }

        // Pads after the copied part: the last 24 frames of the 232-frame period above, or the
        // whole buffer before playing starts.
        std::fill (out[0] + copied, out[0] + n, 0.0f);
        std::fill (out[1] + copied, out[1] + n, 0.0f);
        return 0;
    }

    int JackPlayRecord::recorderProcess (jack_nframes_t numFrames, void* selfPointer)
    {
        auto& self = *static_cast<JackPlayRecord*> (selfPointer);

        // Until armed the position stays 0, so the first armed period becomes frame 0 of the
        // recording.
        if (! self.recordingArmed.load (std::memory_order_acquire))
            return 0;

        const float* const in[2] = { static_cast<const float*> (jack_port_get_buffer (self.recorderPorts[0], numFrames)),
                                     static_cast<const float*> (jack_port_get_buffer (self.recorderPorts[1], numFrames)) };

        const size_t position = self.recordPosition.load (std::memory_order_relaxed);
        // Once recordPosition reaches the recording's size, count is 0 and later periods write
        // nothing, so the published count never passes the buffer.
        const size_t count = std::min (static_cast<size_t> (numFrames), self.recorded.size() - position);

        if (position == 0)
            self.recordStartTime.store (jack_last_frame_time (self.recorder->get()), std::memory_order_relaxed);

        std::copy_n (in[0], count, self.recorded.left.data() + position);
        std::copy_n (in[1], count, self.recorded.right.data() + position);

        // Publishes the frames just written to the test thread.
        self.recordPosition.store (position + count, std::memory_order_release);
        return 0;
    }

    int JackPlayRecord::countXrun (void* selfPointer)
    {
        // Relaxed is enough because only the running total is read, never any data ordered with
        // it.
        static_cast<JackPlayRecord*> (selfPointer)->xruns.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }
}

namespace e2e
{
    std::optional<long long> JackPlayRecord::recordedFrameWhenPlayingStarted() const noexcept
    {
        // Each is written once, before the position it goes with is
        // published (release), and read after that position was seen.
        const auto played = playStartTime.load (std::memory_order_relaxed);
        const auto recorded = recordStartTime.load (std::memory_order_relaxed);

        // Subtracting as 32-bit unsigned and reading the result as signed survives a wrap: a
        // recorder start of 4294967290 and a player start of 5 give 11.
        if (played < 0 || recorded < 0)
            return std::nullopt;

        // The frame times are a 32-bit counter that wraps.
        return static_cast<long long> (static_cast<int32_t> (static_cast<uint32_t> (played) - static_cast<uint32_t> (recorded)));
    }
}
