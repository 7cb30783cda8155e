# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), its libraries from the arm64 architecture's
# packages installed beside the build machine's own (multiarch:
# libgtest-dev:arm64, libbenchmark-dev:arm64), and its programs run under
# qemu-aarch64 where CTest runs them (run_under_qemu.sh):
#   cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=aarch64/toolchain.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries, headers and CMake packages of the target: the cross compiler's
# own folder first, then the arm64 multiarch folders (lib/aarch64-linux-gnu
# under the usual prefixes). Programs run at build time are this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run_under_qemu.sh)
