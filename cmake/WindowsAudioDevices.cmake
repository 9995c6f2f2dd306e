# The audio device types of the Windows build: the framework's "Windows
# Audio" (WASAPI, in its shared, exclusive and low-latency modes),
# "DirectSound" and "ASIO", which most guitarists' interfaces are used
# through.
#
# The framework's ASIO host needs only the SDK's common/iasiodrv.h and the
# headers it includes; third_party/asiosdk holds them, unchanged, from
# Steinberg's ASIO SDK 2.3.4 under the GPL version 3 (its VENDORED.md says
# what that means for what is handed out).

set(VELTHORN_ASIO_SDK_DIR "${PROJECT_SOURCE_DIR}/third_party/asiosdk")

# Public: the app's --help names the device types the build has.
target_compile_definitions(velthorn_juce_base PUBLIC JUCE_ASIO=1)
target_include_directories(velthorn_juce_base SYSTEM PRIVATE "${VELTHORN_ASIO_SDK_DIR}/common")
