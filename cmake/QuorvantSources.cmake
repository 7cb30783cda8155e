# The plugin's sources, named once for every build of it: the Linux library
# (cmake/QuorvantLibrary.cmake) and the Windows DLL's sub-build
# (windows/subbuild, once per architecture). Paths are absolute.
get_filename_component(QUORVANT_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The host-neutral call: the construction checks and the walk over plane
# views (no host type; the kernel comes from the caller).
set(QUORVANT_FILTER_SOURCES
  ${QUORVANT_SOURCE_ROOT}/filters/clip_checks.cpp
  ${QUORVANT_SOURCE_ROOT}/filters/plane_walk.cpp)

# The hosts' entries, one line each: the host's folder under hosts/ and its
# sources there; after POSIX those of the Linux library alone, after WINDOWS
# those of the DLLs alone; NOT_IN_32BIT_DLL for a host whose Windows
# version is 64-bit only. They make the host sources of each build:
# QUORVANT_HOST_SOURCES_LINUX, QUORVANT_HOST_SOURCES_WINDOWS_X86 and
# QUORVANT_HOST_SOURCES_WINDOWS_X64. (hosts/avisynth/, which both AviSynth
# entries include, is headers only.)
set(QUORVANT_HOST_SOURCES_LINUX)
set(QUORVANT_HOST_SOURCES_WINDOWS_X86)
set(QUORVANT_HOST_SOURCES_WINDOWS_X64)
function(quorvant_host folder)
  cmake_parse_arguments(PARSE_ARGV 1 host "NOT_IN_32BIT_DLL" "" "POSIX;WINDOWS")
  foreach(part UNPARSED_ARGUMENTS POSIX WINDOWS)
    list(TRANSFORM host_${part} PREPEND ${QUORVANT_SOURCE_ROOT}/hosts/${folder}/)
  endforeach()
  set(windows ${host_UNPARSED_ARGUMENTS} ${host_WINDOWS})
  list(APPEND QUORVANT_HOST_SOURCES_LINUX ${host_UNPARSED_ARGUMENTS} ${host_POSIX})
  list(APPEND QUORVANT_HOST_SOURCES_WINDOWS_X64 ${windows})
  if(NOT host_NOT_IN_32BIT_DLL)
    list(APPEND QUORVANT_HOST_SOURCES_WINDOWS_X86 ${windows})
  endif()
  foreach(build LINUX WINDOWS_X86 WINDOWS_X64)
    set(QUORVANT_HOST_SOURCES_${build} ${QUORVANT_HOST_SOURCES_${build}} PARENT_SCOPE)
  endforeach()
endfunction()

# The version-2 entry; AviSynth+'s C interface's entry, which finds the
# host's functions through the dynamic linker or in the host's loaded
# AviSynth.dll; VapourSynth's entry (VapourSynth on Windows is 64-bit only).
quorvant_host(avisynth2 entry.cpp filter.cpp)
quorvant_host(avisynth_c entry.cpp filter.cpp POSIX host_lookup_posix.cpp WINDOWS host_lookup_windows.cpp)
quorvant_host(vapoursynth entry.cpp filter.cpp NOT_IN_32BIT_DLL)

# The C entry's look-up through the dynamic linker, which its tests build in.
set(QUORVANT_C_HOST_LOOKUP_POSIX ${QUORVANT_SOURCE_ROOT}/hosts/avisynth_c/host_lookup_posix.cpp)

# Row kernels: the scalar forms, the kernel table and the processor check,
# then one file per instruction set, by processor family.
set(QUORVANT_KERNEL_SOURCES
  ${QUORVANT_SOURCE_ROOT}/kernels/instruction_set.cpp
  ${QUORVANT_SOURCE_ROOT}/kernels/row_kernel_table.cpp
  ${QUORVANT_SOURCE_ROOT}/kernels/scalar.cpp)
set(QUORVANT_KERNEL_SOURCES_X86_64
  ${QUORVANT_SOURCE_ROOT}/kernels/x86/sse2.cpp
  ${QUORVANT_SOURCE_ROOT}/kernels/x86/avx2.cpp
  ${QUORVANT_SOURCE_ROOT}/kernels/x86/avx512.cpp)
set(QUORVANT_KERNEL_SOURCES_I686
  ${QUORVANT_SOURCE_ROOT}/kernels/x86/mmx.cpp
  ${QUORVANT_SOURCE_ROOT}/kernels/x86/sse2.cpp)
set(QUORVANT_KERNEL_SOURCE_MMX ${QUORVANT_SOURCE_ROOT}/kernels/x86/mmx.cpp)
set(QUORVANT_KERNEL_SOURCES_AARCH64 ${QUORVANT_SOURCE_ROOT}/kernels/arm/neon.cpp)

# Gives the files of the per-row path (kernels, kernel table, walk) their
# compile flags, in the calling directory (where the targets that compile
# them are made):
#  - no jump in them crosses or ends at a 32-byte boundary: processors run
#    hot loops from a cache of decoded instructions kept by 32-byte blocks,
#    which such a jump can make them leave (every such jump on Intel since
#    Skylake, with the JCC erratum update). On the AMD EPYC of the README's
#    figures, one link layout made Sign written in place at 1920x1080 13%
#    slower, and a shift of the code by 64 bytes alone brought it back;
#  - the scalar forms are the reference and stay plain byte loops: no
#    auto-vectorisation, so benchmarks compare against them honestly, and
#    loops aligned to 32 bytes (a one-byte loop across a 64-byte line ran at
#    half speed);
#  - each instruction-set file is compiled for its own set only; the MMX
#    file also for the SSE additions to the multimedia registers (pminub,
#    pmaxub, pavgb), which its set requires of the processor, and the
#    AVX-512 file for the foundation with its byte and word instructions
#    (BW: minimum, maximum, average and saturating arithmetic of bytes and
#    words, byte and word masks) and its 128- and 256-bit forms (VL).
function(quorvant_kernel_flags)
  set(branches)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86|X86|AMD64|amd64|i.86")
    set(branches "$<IF:$<CXX_COMPILER_ID:Clang>,-mbranches-within-32B-boundaries,-Wa$<COMMA>-mbranches-within-32B-boundaries>")
  endif()
  set(root ${QUORVANT_SOURCE_ROOT})
  set_source_files_properties(${root}/kernels/scalar.cpp PROPERTIES COMPILE_OPTIONS
    "$<IF:$<CXX_COMPILER_ID:Clang>,-fno-vectorize;-fno-slp-vectorize,-fno-tree-vectorize>;-falign-loops=32;${branches}")
  set_source_files_properties(${root}/kernels/x86/mmx.cpp PROPERTIES COMPILE_OPTIONS "-mmmx;-msse;${branches}")
  set_source_files_properties(${root}/kernels/x86/sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2;${branches}")
  set_source_files_properties(${root}/kernels/x86/avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;${branches}")
  set_source_files_properties(${root}/kernels/x86/avx512.cpp PROPERTIES COMPILE_OPTIONS
    "-mavx512f;-mavx512bw;-mavx512vl;${branches}")
  set_source_files_properties(${root}/kernels/row_kernel_table.cpp ${root}/filters/plane_walk.cpp
    PROPERTIES COMPILE_OPTIONS "${branches}")
endfunction()

# The black-box conformance suite, built for Linux (conformance/) and for
# Windows (windows/subbuild), each with its own way of loading a library.
# Its facts, case list, report and common checks, which every driver runs
# on:
set(QUORVANT_CONFORMANCE_CASE_SOURCES
  ${QUORVANT_SOURCE_ROOT}/conformance/facts.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/case_list.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/case_checks.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/report.cpp)
# the version-2 entry's driver, a program with its host inside;
set(QUORVANT_CONFORMANCE_SOURCES
  ${QUORVANT_CONFORMANCE_CASE_SOURCES}
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth2/conformance_main.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth2/entry_cases.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth2/pattern_clip.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth2/plugin_loader.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth2/test_environment.cpp)
# the C entry's driver: our host library of the C interface, which holds
# the cases (and which the gtest suites of the C entry link), and the
# program that loads it;
set(QUORVANT_C_TEST_HOST_SOURCES
  ${QUORVANT_CONFORMANCE_CASE_SOURCES}
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/entry_cases.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/host_library.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/plugin_calls.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/plugin_entry.cpp
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/test_host.cpp)
set(QUORVANT_C_CONFORMANCE_PROGRAM_SOURCES
  ${QUORVANT_SOURCE_ROOT}/conformance/avisynth_c/conformance_main.cpp)
# and loading a library by its path, on each platform.
set(QUORVANT_LIBRARY_LOADER_POSIX ${QUORVANT_SOURCE_ROOT}/conformance/library_loader_posix.cpp)
set(QUORVANT_LIBRARY_LOADER_WINDOWS ${QUORVANT_SOURCE_ROOT}/conformance/library_loader_windows.cpp)
