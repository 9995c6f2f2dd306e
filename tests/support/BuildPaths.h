#pragma once

#include <filesystem>
#include <string>

namespace testsupport
{
    // Test thread: the Velthorn binary under test, as built alongside these tests.
    std::filesystem::path velthornBinary();

    // Test thread: the velthorn-render binary built alongside.
    std::filesystem::path rendererBinary();

    // Test thread: the folder holding Velthorn.lv2 in the build tree (what
    // LV2_PATH names for a host).
    std::filesystem::path lv2Folder();

    // Test thread: the Velthorn.vst3 bundle in the build tree.
    std::filesystem::path vst3Bundle();

    // Test thread: the audio inputs the fuzzer once found a fault with, kept
    // in the source tree as regression cases (tests/fuzz/regressions).
    std::filesystem::path fuzzAudioRegressions();

    // The LV2 plugin's URI, as hosts name it.
    inline const std::string lv2Uri = "https://velthorn.audio/plugins/velthorn";

    // Test thread: where tests keep what a person may want to look at after a
    // run (screenshots): <build>/artefacts, created on demand.
    std::filesystem::path artefactDirectory();

    // Test thread: <artefacts>/<Suite>.<Test>/<name> for the running test
    // (parameterised names made file-safe); the folder is created.
    std::filesystem::path artefactPathForCurrentTest (const std::string& name);
}
