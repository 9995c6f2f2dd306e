/*
 * Hands the tests the paths the build defines as macros, and the #error checks stop any build that
 * leaves one out. Artefact paths are made per running test, and the folders are created on the
 * way.
 */
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

#if ! defined (VELTHORN_APP_PATH) || ! defined (VELTHORN_RENDER_PATH) \
    || ! defined (VELTHORN_LV2_FOLDER) || ! defined (VELTHORN_VST3_BUNDLE)
 #error "the build must name the app, the renderer and the plugin bundles"
#endif

#if ! defined (VELTHORN_FUZZ_AUDIO_REGRESSIONS) || ! defined (VELTHORN_ARTEFACT_DIR)
 #error "the build must name the fuzzer's regression cases and the artefact folder"
#endif

namespace testsupport
{
    std::filesystem::path velthornBinary()
    {
        return VELTHORN_APP_PATH;
    }

    std::filesystem::path rendererBinary()
    {
        return VELTHORN_RENDER_PATH;
    }

    std::filesystem::path lv2Folder()
    {
        return VELTHORN_LV2_FOLDER;
    }

    std::filesystem::path vst3Bundle()
    {
        return VELTHORN_VST3_BUNDLE;
    }

    std::filesystem::path fuzzAudioRegressions()
    {
        return VELTHORN_FUZZ_AUDIO_REGRESSIONS;
    }

    std::filesystem::path artefactDirectory()
    {
        std::filesystem::path directory (VELTHORN_ARTEFACT_DIR);
        // create_directories does nothing when the folder already exists, so each call may repeat
        // it.
        std::filesystem::create_directories (directory);
        return directory;
    }

    std::filesystem::path artefactPathForCurrentTest (const std::string& name)
    {
        std::string folder = "unknown-test";

        // Outside a running test, current_test_info gives null and the folder stays
        // "unknown-test".
        if (const auto* const info = ::testing::UnitTest::GetInstance()->current_test_info())
            folder = std::string (info->test_suite_name()) + "." + info->name();

        // A slash from a parameterised name would nest folders, and a space would make an awkward
        // path, so both become underscores: "A/B.c d" turns into "A_B.c_d".
        std::replace_if (folder.begin(), folder.end(), [] (char c) { return c == '/' || c == ' '; }, '_');

        const auto directory = artefactDirectory() / folder;
        std::filesystem::create_directories (directory);
        return directory / name;
    }
}
