/*
 * Runs the ticker on one of two mechanisms, chosen once in the constructor: a non-blocking timerfd
 * registered with the Linux event loop, or a juce::Timer subclass when there is no descriptor.
 * start and stop arm and disarm whichever was chosen. The ticking flag makes a repeated stop do
 * nothing and keeps the descriptor callback from ticking while stopped.
 */
#include "MessageLoopTicker.h"

#if JUCE_LINUX
 #include <sys/timerfd.h>
 #include <unistd.h>
#endif

namespace velthorn::ui
{
    class MessageLoopTicker::FallbackTimer final : public juce::Timer
    {
    public:
        // Holds a reference to the owner's onTick. The timer is declared after onTick, so it is
        // destroyed first and the reference never dangles.
        explicit FallbackTimer (std::function<void()>& tick) : onTick (tick) {}
        ~FallbackTimer() override { stopTimer(); }

        void timerCallback() override { onTick(); }

    private:
        std::function<void()>& onTick;
    };

    MessageLoopTicker::MessageLoopTicker (std::function<void()> tick)
        : onTick (std::move (tick))
    {
       #if JUCE_LINUX
        // Only where the framework runs the loop itself, which it then polls.
        if (juce::JUCEApplicationBase::isStandaloneApp())
            timerDescriptor = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
       #endif

        // A negative descriptor covers three cases: not Linux, not standalone, or a failed
        // timerfd_create. All three use the timer.
        if (timerDescriptor < 0)
            fallback = std::make_unique<FallbackTimer> (onTick);
    }

    MessageLoopTicker::~MessageLoopTicker()
    {
        // stop runs first, so the descriptor is unregistered from the event loop before it is
        // closed.
        stop();

       #if JUCE_LINUX
        if (timerDescriptor >= 0)
            ::close (timerDescriptor);
       #endif
    }

    void MessageLoopTicker::start (int intervalMs)
    {
        // Stopping first restarts the interval and keeps the descriptor callback from being
        // registered twice.
        stop();
        ticking = true;

        if (fallback != nullptr)
        {
            fallback->startTimer (intervalMs);
            return;
        }

       #if JUCE_LINUX
        // Splits milliseconds into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
        // The same value is used for the first expiry and the period. An all-zero setting, as from
        // 0 ms, disarms a timerfd, so no tick would come.
        const timespec interval { intervalMs / 1000, static_cast<long> (intervalMs % 1000) * 1000000L };
        const itimerspec setting { interval, interval };
        ::timerfd_settime (timerDescriptor, 0, &setting, nullptr);

        juce::LinuxEventLoop::registerFdCallback (timerDescriptor, [this] (int fd)
        {
            // Reading clears the expiry count; however many intervals passed,
            // this is one tick.
            uint64_t expiries = 0;
            if (::read (fd, &expiries, sizeof (expiries)) == static_cast<ssize_t> (sizeof (expiries)) && ticking)
                onTick();
        });
       #endif
    }

    void MessageLoopTicker::stop()
    {
        if (! ticking)
            return;

        ticking = false;

        if (fallback != nullptr)
        {
            fallback->stopTimer();
            return;
        }

       #if JUCE_LINUX
        // A zeroed itimerspec disarms the timerfd before its callback is removed.
        const itimerspec disarmed {};
        ::timerfd_settime (timerDescriptor, 0, &disarmed, nullptr);
        juce::LinuxEventLoop::unregisterFdCallback (timerDescriptor);
       #endif
    }
}
