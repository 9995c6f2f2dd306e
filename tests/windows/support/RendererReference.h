#pragma once

#include "StereoBuffer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace windowstest
{
    // Test thread: `audio` as a 32-bit float stereo WAV file at the JACK
    // server's rate (kept to listen to, or to compare with other tools).
    void writeWav (const e2e::StereoBuffer& audio, const std::filesystem::path& file);

    // Test thread: what velthorn-render, the Linux build's, makes of `input`
    // with the start-up settings and `rendererArguments` (--oversample 4,
    // say): the reference for the Windows app's sound. Its files go to
    // `folder`; throws if it fails.
    e2e::StereoBuffer renderedByTheRenderer (const e2e::StereoBuffer& input, const std::filesystem::path& folder,
                                             const std::filesystem::path& logs,
                                             const std::vector<std::string>& rendererArguments = {});
}
