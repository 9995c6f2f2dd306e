/*
 * Decodes a waitpid status word into an exit code or a signal number, and words it for failure
 * reports.
 */
#include "ExitStatus.h"

#include <cstring>
#include <sys/wait.h>

namespace testsupport
{
    ExitStatus ExitStatus::fromWaitStatus (int status) noexcept
    {
        ExitStatus result;

        if (WIFEXITED (status))
        {
            result.exited = true;
            result.code = WEXITSTATUS (status);
        }
        else if (WIFSIGNALED (status))
        {
            // A status that is neither an exit nor a signal (a stopped child) leaves exited false
            // and signal 0.
            result.signal = WTERMSIG (status);
        }

        return result;
    }

    std::string ExitStatus::describe() const
    {
        if (exited)
            return "exit code " + std::to_string (code);

        return "killed by signal " + std::to_string (signal) + " (" + ::strsignal (signal) + ")";
    }
}
