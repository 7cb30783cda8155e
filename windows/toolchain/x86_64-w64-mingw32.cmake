# 64-bit Windows programs with a hosted C++ toolchain: MinGW-w64's g++ with
# POSIX threads (std::thread), from Debian's g++-mingw-w64-x86-64-posix. For
# test programs only; the DLLs are built in the Microsoft ABI
# (microsoft_abi.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
find_program(QUORVANT_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(QUORVANT_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix REQUIRED)
set(CMAKE_CXX_COMPILER "${QUORVANT_MINGW_CXX}")
set(CMAKE_C_COMPILER "${QUORVANT_MINGW_CC}")  # GoogleTest's project names C too
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
