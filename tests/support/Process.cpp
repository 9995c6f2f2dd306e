#include "Process.h"

#include "Polling.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        std::string findProgram (const std::string& program, const std::string& searchPath)
        {
            if (program.find ('/') != std::string::npos)
                return program;

            std::stringstream directories (searchPath);
            std::string directory;

            while (std::getline (directories, directory, ':'))
            {
                const auto candidate = (std::filesystem::path (directory.empty() ? "." : directory) / program).string();

                if (::access (candidate.c_str(), X_OK) == 0)
                    return candidate;
            }

            throw std::runtime_error ("'" + program + "' is not installed (not found on PATH " + searchPath
                                      + "); scripts/install-deps.sh installs what the tests need");
        }

        std::vector<char*> pointersTo (std::vector<std::string>& strings)
        {
            std::vector<char*> pointers;
            pointers.reserve (strings.size() + 1);

            for (auto& s : strings)
                pointers.push_back (s.data());

            pointers.push_back (nullptr);
            return pointers;
        }

        [[noreturn]] void throwError (const std::string& what)
        {
            throw std::runtime_error (what + ": " + std::strerror (errno));
        }

        void closeIfOpen (int& fd) noexcept
        {
            if (fd >= 0)
                ::close (fd);

            fd = -1;
        }

        // Closes what it holds when it goes: the descriptors only the child
        // needs, once it has been started (or failed to be).
        struct Descriptor final
        {
            int fd = -1;
            ~Descriptor() { closeIfOpen (fd); }
        };

        int openOrThrow (const std::filesystem::path& file, int flags)
        {
            const int fd = ::open (file.c_str(), flags | O_CLOEXEC, 0644);

            if (fd < 0)
                throwError ("cannot open " + file.string());

            return fd;
        }

        // An unnamed file for output nobody needs to find afterwards.
        int openTemporaryFile (const std::string& label, const std::string& stream)
        {
            auto name = "velthorn-" + label + "-" + stream + "-XXXXXX";
            std::replace (name.begin(), name.end(), '/', '_');
            auto pattern = (std::filesystem::temp_directory_path() / name).string();
            const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);

            if (fd < 0)
                throwError ("cannot create a temporary file from " + pattern);

            ::unlink (pattern.c_str());
            return fd;
        }

        std::string readWholeFile (int fd)
        {
            std::string content;
            char buffer[4096];
            off_t offset = 0;

            for (;;)
            {
                const auto got = ::pread (fd, buffer, sizeof (buffer), offset);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    return content;

                content.append (buffer, static_cast<size_t> (got));
                offset += got;
            }
        }

        // The descriptors the child takes as 0, 1, 2 and (if any) 3, and what
        // it sets up before the program runs, prepared before the fork.
        struct ChildSetup final
        {
            const char* program;
            char* const* argv;
            char* const* envp;
            const char* workingDirectory;   // nullptr: stay
            int descriptors[4];             // for fds 0..3; -1 at 3 when none
            const int* ignoredSignals;
            size_t numIgnoredSignals;
            const ProcessSpec::ResourceLimit* limits;
            size_t numLimits;
            pid_t parentPid;
        };

        // Between fork and exec only async-signal-safe calls are allowed: the
        // test process has other threads (JACK's), whose locks may be held.
        [[noreturn]] void runChild (const ChildSetup& setup, int errorPipe)
        {
            const auto fail = [&errorPipe]
            {
                const int error = errno;
                [[maybe_unused]] const auto written = ::write (errorPipe, &error, sizeof (error));
                ::_exit (127);
            };

            // Ends the child when the test process dies without cleaning up.
            if (::prctl (PR_SET_PDEATHSIG, SIGTERM) != 0)
                fail();

            if (::getppid() != setup.parentPid)
                ::_exit (127);

            // Everything handed over is first moved clear of the low
            // descriptors, so that setting up one never overwrites another.
            const int movedErrorPipe = ::fcntl (errorPipe, F_DUPFD_CLOEXEC, 10);
            if (movedErrorPipe < 0)
                fail();
            errorPipe = movedErrorPipe;

            int moved[4];
            const int numDescriptors = setup.descriptors[3] >= 0 ? 4 : 3;

            for (int i = 0; i < numDescriptors; ++i)
                if ((moved[i] = ::fcntl (setup.descriptors[i], F_DUPFD_CLOEXEC, 10)) < 0)
                    fail();

            // dup2 clears close-on-exec on the copy.
            for (int i = 0; i < numDescriptors; ++i)
                if (::dup2 (moved[i], i) < 0)
                    fail();

            // Nothing else of the test process (JACK sockets, other pipes)
            // reaches the child.
            ::close_range (static_cast<unsigned int> (numDescriptors), ~0u, CLOSE_RANGE_CLOEXEC);
            ::fcntl (errorPipe, F_SETFD, FD_CLOEXEC);

            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
                if (signalNumber != SIGKILL && signalNumber != SIGSTOP)
                    ::signal (signalNumber, SIG_DFL);

            for (size_t i = 0; i < setup.numIgnoredSignals; ++i)
                ::signal (setup.ignoredSignals[i], SIG_IGN);

            sigset_t none;
            ::sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);

            for (size_t i = 0; i < setup.numLimits; ++i)
            {
                const auto value = static_cast<rlim_t> (setup.limits[i].value);
                const rlimit limit { value, value };

                if (::setrlimit (setup.limits[i].resource, &limit) != 0)
                    fail();
            }

            if (setup.workingDirectory != nullptr && ::chdir (setup.workingDirectory) != 0)
                fail();

            ::execve (setup.program, setup.argv, setup.envp);
            fail();
            ::_exit (127);
        }
    }

    Process::Process (ProcessSpec specToUse)
        : spec (std::move (specToUse))
    {
        if (spec.arguments.empty())
            throw std::invalid_argument ("no program given for " + spec.label);

        const auto program = findProgram (spec.arguments.front(), spec.environment.get ("PATH"));
        auto arguments = spec.arguments;
        auto environment = spec.environment.toStrings();
        const auto argv = pointersTo (arguments);
        const auto envp = pointersTo (environment);
        const auto workingDirectory = spec.workingDirectory.string();

        if (spec.logDirectory.empty())
        {
            outputFd = openTemporaryFile (spec.label, "stdout");
            errorFd = spec.standardErrorThroughPipe ? -1 : openTemporaryFile (spec.label, "stderr");
        }
        else
        {
            std::filesystem::create_directories (spec.logDirectory);
            const int flags = O_RDWR | O_CREAT | O_TRUNC;
            outputFd = openOrThrow (spec.logDirectory / (spec.label + ".stdout"), flags);
            errorFd = openOrThrow (spec.logDirectory / (spec.label + ".stderr"), flags);
        }

        Descriptor childError;

        if (spec.standardErrorThroughPipe)
        {
            int fds[2];

            if (::pipe2 (fds, O_CLOEXEC) != 0)
                throwError ("pipe2 failed for " + spec.label);

            // Only this end: the child's writes still block on a full pipe.
            ::fcntl (fds[0], F_SETFL, ::fcntl (fds[0], F_GETFL) | O_NONBLOCK);
            errorPipe = fds[0];
            childError.fd = fds[1];
        }

        // Written whole before the program starts, so this side never waits
        // on it and never writes into a pipe it has left.
        Descriptor childInput;

        if (spec.standardInput.empty())
        {
            childInput.fd = openOrThrow ("/dev/null", O_RDONLY);
        }
        else
        {
            int fds[2];

            if (::pipe2 (fds, O_CLOEXEC) != 0)
                throwError ("pipe2 failed for " + spec.label);

            childInput.fd = fds[0];
            Descriptor writeEnd { fds[1] };
            ::fcntl (writeEnd.fd, F_SETFL, ::fcntl (writeEnd.fd, F_GETFL) | O_NONBLOCK);

            if (::write (writeEnd.fd, spec.standardInput.data(), spec.standardInput.size())
                != static_cast<ssize_t> (spec.standardInput.size()))
                throw std::runtime_error ("standard input for " + spec.label + " too long for a pipe");
        }

        ChildSetup setup {};
        setup.program = program.c_str();
        setup.argv = argv.data();
        setup.envp = envp.data();
        setup.workingDirectory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
        setup.descriptors[0] = childInput.fd;
        setup.descriptors[1] = outputFd;
        setup.descriptors[2] = spec.standardErrorThroughPipe ? childError.fd : errorFd;
        setup.descriptors[3] = spec.descriptorForChildFd3;
        setup.ignoredSignals = spec.ignoredSignals.data();
        setup.numIgnoredSignals = spec.ignoredSignals.size();
        setup.limits = spec.resourceLimits.data();
        setup.numLimits = spec.resourceLimits.size();
        setup.parentPid = ::getpid();

        int errorReport[2];
        if (::pipe2 (errorReport, O_CLOEXEC) != 0)
            throwError ("pipe2 failed for " + spec.label);

        childPid = ::fork();

        if (childPid == 0)
            runChild (setup, errorReport[1]);

        const int forkError = errno;
        ::close (errorReport[1]);

        if (childPid < 0)
        {
            ::close (errorReport[0]);
            closeIfOpen (outputFd);
            closeIfOpen (errorFd);
            closeIfOpen (errorPipe);
            throw std::runtime_error ("fork failed for " + spec.label + ": " + std::strerror (forkError));
        }

        // The pipe closes on a successful exec; an errno arrives if it failed.
        int childFailure = 0;
        ssize_t got;
        do
            got = ::read (errorReport[0], &childFailure, sizeof (childFailure));
        while (got < 0 && errno == EINTR);
        ::close (errorReport[0]);

        if (got > 0)
        {
            reap (true);
            closeIfOpen (outputFd);
            closeIfOpen (errorFd);
            closeIfOpen (errorPipe);
            throw std::runtime_error ("cannot run " + program + " (" + spec.label + "): " + std::strerror (childFailure));
        }
    }

    Process::~Process()
    {
        stop();
        closeIfOpen (outputFd);
        closeIfOpen (errorFd);
        closeIfOpen (errorPipe);
    }

    bool Process::reap (bool block)
    {
        if (status.has_value())
            return true;

        int waitStatus = 0;
        pid_t result;
        do
            result = ::waitpid (childPid, &waitStatus, block ? 0 : WNOHANG);
        while (result < 0 && errno == EINTR);

        if (result == childPid)
        {
            status = ExitStatus::fromWaitStatus (waitStatus);
            return true;
        }

        return false;
    }

    bool Process::isRunning()
    {
        return ! reap (false);
    }

    void Process::readStandardErrorPipe()
    {
        char buffer[4096];

        while (errorPipe >= 0)
        {
            const auto got = ::read (errorPipe, buffer, sizeof (buffer));

            if (got > 0)
                errorText.append (buffer, static_cast<size_t> (got));
            else if (got < 0 && errno == EINTR)
                continue;
            else if (got < 0 && errno == EAGAIN)
                return;
            else
                closeIfOpen (errorPipe);   // the end, or an error that will not go away
        }
    }

    std::optional<ExitStatus> Process::waitUntil (std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        // Until the deadline, or an hour at a time without one.
        const auto timeLeft = [&deadline]
        {
            const auto end = deadline.value_or (std::chrono::steady_clock::now() + std::chrono::hours (1));
            return std::chrono::ceil<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
        };

        // A pid file descriptor becomes readable when the process ends, so the
        // wait is for that moment rather than a look every so often. The pid
        // cannot have been reused: the process is our child and not reaped.
        // (Through syscall: the C library's own declaration of pidfd_open
        // lacks C linkage for C++ in this version of glibc.)
        const int pidFd = status.has_value() ? -1 : static_cast<int> (::syscall (SYS_pidfd_open, childPid, 0));

        if (pidFd < 0)
        {
            // Looked at every so often instead; the pipe is emptied at each
            // look, so that a child writing a lot never blocks on it.
            const auto ended = [this] { readStandardErrorPipe(); return reap (false); };

            while (! ended() && timeLeft().count() > 0)
                pollUntil (timeLeft(), ended);
        }
        else
        {
            while (! reap (false))
            {
                const auto left = timeLeft();

                if (left.count() <= 0)
                    break;

                pollfd events[2] { { pidFd, POLLIN, 0 }, { errorPipe, POLLIN, 0 } };
                const nfds_t numEvents = errorPipe >= 0 ? 2 : 1;

                if (::poll (events, numEvents, static_cast<int> (std::min<int64_t> (left.count(), INT_MAX))) < 0
                    && errno != EINTR)
                    break;

                if (numEvents == 2 && events[1].revents != 0)
                    readStandardErrorPipe();
            }

            ::close (pidFd);
        }

        // Without a deadline, only a failing poll gets here early.
        if (! deadline.has_value())
            reap (true);

        // What is left in the pipe is taken without waiting for its end: a
        // program the child started (a wine server) may hold it open a while.
        if (status.has_value())
            readStandardErrorPipe();

        return status;
    }

    std::optional<ExitStatus> Process::waitForExit (std::chrono::milliseconds timeout)
    {
        return waitUntil (std::chrono::steady_clock::now() + timeout);
    }

    ExitStatus Process::waitForExit()
    {
        return *waitUntil (std::nullopt);
    }

    bool Process::waitForStandardError (const std::string& text, std::optional<std::chrono::milliseconds> timeout)
    {
        if (! spec.standardErrorThroughPipe)
            throw std::logic_error ("the stderr of " + spec.label + " is not on a pipe");

        const auto deadline = std::chrono::steady_clock::now() + timeout.value_or (std::chrono::milliseconds (0));

        for (;;)
        {
            readStandardErrorPipe();

            if (errorText.find (text) != std::string::npos)
                return true;

            if (errorPipe < 0)
                return false;

            int wait = -1;

            if (timeout.has_value())
            {
                const auto left = std::chrono::ceil<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());

                if (left.count() <= 0)
                    return false;

                wait = static_cast<int> (std::min<int64_t> (left.count(), INT_MAX));
            }

            pollfd readable { errorPipe, POLLIN, 0 };

            if (::poll (&readable, 1, wait) < 0 && errno != EINTR)
                return false;
        }
    }

    void Process::sendSignal (int signalNumber)
    {
        // Never signal a pid that was reaped already: it may belong to
        // someone else by now.
        if (! reap (false))
            ::kill (childPid, signalNumber);
    }

    ExitStatus Process::stop (std::chrono::milliseconds gracePeriod)
    {
        if (! reap (false))
        {
            ::kill (childPid, SIGTERM);

            if (! waitForExit (gracePeriod).has_value())
            {
                ::kill (childPid, SIGKILL);
                reap (true);
            }
        }

        return *status;
    }

    ExitStatus Process::kill()
    {
        if (! reap (false))
        {
            ::kill (childPid, SIGKILL);
            reap (true);
        }

        return *status;
    }

    std::string Process::standardOutput() const
    {
        return outputFd >= 0 ? readWholeFile (outputFd) : std::string();
    }

    std::string Process::standardError() const
    {
        return spec.standardErrorThroughPipe ? errorText : errorFd >= 0 ? readWholeFile (errorFd) : std::string();
    }

    std::string Process::report() const
    {
        std::stringstream text;
        text << "---- " << spec.label << " (pid " << childPid << ", "
             << (status.has_value() ? "ended with " + status->describe() : std::string ("still running"))
             << ")\n";

        for (const auto& argument : spec.arguments)
            text << argument << ' ';

        text << "\n---- " << spec.label << " stderr:\n" << standardError()
             << "\n---- " << spec.label << " stdout:\n" << standardOutput() << "\n";
        return text.str();
    }
}
