# 32-bit Windows (x86), for the host's 32-bit builds.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUORVANT_TARGET_TRIPLE i686-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/microsoft_abi.cmake)
