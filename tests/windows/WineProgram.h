#pragma once

#include "ProcessSpec.h"
#include "RenderTestSupport.h"

#include <string>
#include <vector>

// A Windows program of the Windows build run under wine the way a Windows
// console would run it: its own wine prefix (one for the whole test run, see
// winePrefix()), standard input from nowhere, and no display unless one is
// given in `environment` ("DISPLAY=:5"). Everything here runs on the test
// thread.
namespace wintest
{
    // The status wine reports for a process ended the way the system ends
    // one on Ctrl+C (STATUS_CONTROL_C_EXIT, of which a Linux parent sees the
    // low byte).
    constexpr int controlCExitStatus = static_cast<int> (0xC000013Au & 0xffu);

    // Test thread: the wine prefix every run uses: the one the test run set
    // up (VELTHORN_WINEPREFIX), or else one made for this test program and
    // removed when it exits.
    std::string winePrefix();

    // Test thread: how the tests' launcher starts `program` under wine with
    // `arguments` in `workingDirectory`: our own environment, with what wine
    // needs for a console program and nothing that would lead it to a
    // display, then `environment` ("NAME=value" each). Its output is
    // captured. The child's process id is the Windows program's own (wine's
    // loader becomes it).
    testsupport::ProcessSpec wineProgramSpec (const std::string& program, const std::vector<std::string>& arguments,
                                              const std::string& workingDirectory,
                                              const std::vector<std::string>& environment);

    // Test thread: runs the Windows program `program` with `arguments` in
    // `workingDirectory` and waits for it.
    rendertest::RunResult runUnderWine (const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& workingDirectory,
                                        const std::vector<std::string>& environment = {});

    // Test thread: velthorn-render.exe, the Windows build of the renderer.
    rendertest::RunResult runWindowsRenderer (const std::vector<std::string>& arguments,
                                              const std::string& workingDirectory);

    // Test thread: the same, run again with wine's error messages on (they
    // are off for the tests): what wine itself says when a run that should
    // succeed fails, which would otherwise be nothing at all.
    rendertest::RunResult runWindowsRendererShowingWineErrors (const std::vector<std::string>& arguments,
                                                               const std::string& workingDirectory);
}
