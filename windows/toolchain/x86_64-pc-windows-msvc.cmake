# 64-bit Windows (x64), for the host's 64-bit builds.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUORVANT_TARGET_TRIPLE x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/microsoft_abi.cmake)
