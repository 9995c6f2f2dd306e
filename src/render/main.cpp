// velthorn-render: runs the Velthorn engine over audio files. See --help.

#include "InterruptCleanup.h"
#include "ProgressMeter.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "VelthornVersion.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

using velthorn::files::InterruptCleanup;

using namespace velthorn::render;

namespace
{
    // Help and version both exit with done. Only a rejected command line gives badCommandLine,
    // which returns before any file is touched.
    enum ExitStatus
    {
        done = 0,
        renderFailed = 1,
        badCommandLine = 2
    };

    void printError (const std::string& message)
    {
        std::fprintf (stderr, "velthorn-render: %s\n", message.c_str());
    }

    // Maps the user's choice to a meter mode. In automatic mode the bar appears only when stderr
    // is a terminal, so a redirected stderr gets no bar.
    ProgressMeter::Mode progressModeFor (RenderOptions::Progress progress)
    {
        switch (progress)
        {
            case RenderOptions::Progress::always:    return ProgressMeter::Mode::always;
            case RenderOptions::Progress::never:     return ProgressMeter::Mode::off;
            case RenderOptions::Progress::automatic: break;
        }

        return ::isatty (STDERR_FILENO) != 0 ? ProgressMeter::Mode::whenSlow : ProgressMeter::Mode::off;
    }
}

int main (int argc, char* argv[])
{
    // Drops the program name when argv has one; with an argc of 0 the list is empty.
    const std::vector<std::string> arguments (argv + (argc > 0 ? 1 : 0), argv + argc);
    RenderOptions options;

    if (auto error = RenderOptions::parse (arguments, options); ! error.empty())
    {
        printError (error);
        return badCommandLine;
    }

    // Help is checked first, so it wins when --version is given with it.
    if (options.showHelp)
    {
        std::fputs (RenderOptions::usage().c_str(), stdout);
        return done;
    }

    if (options.showVersion)
    {
        std::printf ("velthorn-render %s\n"
                     "Copyright (C) 2026 The Velthorn developers\n"
                     "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n",
                     velthorn::versionString);
        return done;
    }

    // Installed only once the command line is accepted; the help, version and error paths return
    // before it.
    InterruptCleanup::install();

    const auto mode = progressModeFor (options.progress);
    std::unique_ptr<ProgressMeter> meter;

    // The meter is created on the first callback, because the rate and total length are known only
    // after the renderer has opened the input. If the render fails before that first call, no
    // meter exists and finish() is skipped.
    const auto onProgress = [&] (const Renderer::Progress& progress)
    {
        if (meter == nullptr)
            meter = std::make_unique<ProgressMeter> (stderr, mode, progress.sampleRate, progress.totalSamples);

        meter->update (progress.samplesDone);
    };

    Renderer::Summary summary;
    std::string error;

    try
    {
        error = Renderer::render (options, onProgress, summary);
    }
    catch (const std::bad_alloc&)
    {
        error = "there is not enough memory for this render";
    }
    catch (const std::exception& e)
    {
        // Everything Renderer owns has been cleaned up on the way here,
        // the half-written output included.
        error = std::string ("unexpected failure: ") + e.what();
    }

    // Finished before any error or warning is printed, so those lines follow the meter's last
    // output.
    if (meter != nullptr)
        meter->finish();

    if (! error.empty())
    {
        printError (error);
        return renderFailed;
    }

    // --quiet drops the warnings, while errors above are printed regardless.
    if (options.progress != RenderOptions::Progress::never)
        for (const auto& warning : summary.warnings)
            printError ("warning: " + warning);

    // The count comes from the first channel only, so a stereo frame clipped on both channels adds
    // one.
    if (summary.clippedSamples > 0 && options.progress != RenderOptions::Progress::never)
        printError ("warning: " + std::to_string (summary.clippedSamples) + " samples beyond full scale were clipped in the "
                    + options.outputFormat.describe() + " output (a .wav without --bits keeps them as 32-bit float)");

    return done;
}
