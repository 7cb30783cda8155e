# The plugin library: kernels, the walk, the filter and the entry point,
# built into one shared object that exports nothing but the hosts' entries.
include(${CMAKE_CURRENT_LIST_DIR}/QuorvantSources.cmake)
quorvant_kernel_flags()

set(kernel_sources ${QUORVANT_KERNEL_SOURCES})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  list(APPEND kernel_sources ${QUORVANT_KERNEL_SOURCES_X86_64})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64|ARM64")
  list(APPEND kernel_sources ${QUORVANT_KERNEL_SOURCES_AARCH64})
endif()

# Row kernels, as the library has them.
add_library(quorvant_kernels STATIC ${kernel_sources})
target_include_directories(quorvant_kernels PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(quorvant_kernels PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The same kernels with the MMX forms built in too, for the tests and the
# fuzzers, which compare every form with the scalar one.
if(QUORVANT_TESTS OR QUORVANT_FUZZ)
  set(every_form_sources ${kernel_sources})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    list(APPEND every_form_sources ${QUORVANT_KERNEL_SOURCE_MMX})
    set(with_mmx QUORVANT_WITH_MMX_KERNELS)
  endif()
  add_library(quorvant_kernels_every_form STATIC ${every_form_sources})
  target_include_directories(quorvant_kernels_every_form PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(quorvant_kernels_every_form PUBLIC ${with_mmx})
endif()

# The host-neutral call: checks and the walk (no host type).
add_library(quorvant_filters STATIC ${QUORVANT_FILTER_SOURCES})
target_include_directories(quorvant_filters PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(quorvant_filters PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The plugin a host loads, with every host's entry. Only the entries are
# exported (hosts/exports.map).
add_library(quorvant SHARED ${QUORVANT_HOST_SOURCES_LINUX})
target_link_libraries(quorvant PRIVATE quorvant_filters quorvant_kernels ${CMAKE_DL_LIBS})
# What the library needs of the system stays what a wheel for old Linux
# systems may need (scripts/release/linux_library.py): no sized delete
# (a newer C++ runtime), and libdl.so.2, where glibc before 2.34 keeps the
# dynamic loader's functions (see hosts/avisynth_c/host_lookup_posix.cpp).
target_compile_options(quorvant PRIVATE -fno-sized-deallocation)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(quorvant PRIVATE "LINKER:--push-state,--no-as-needed,-l:libdl.so.2,--pop-state")
endif()
target_compile_definitions(quorvant PRIVATE
  QUORVANT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QUORVANT_VERSION_MINOR=${PROJECT_VERSION_MINOR})
set_target_properties(quorvant PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/hosts/exports.map)
target_link_options(quorvant PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/hosts/exports.map)
# Every symbol resolved at link time, except in clang's sanitizer and fuzzer
# builds: there a shared library is not linked with the sanitizer runtime and
# takes its symbols from the executable that loads it.
if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (QUORVANT_SANITIZE OR QUORVANT_FUZZ)))
  target_link_options(quorvant PRIVATE -Wl,--no-undefined)
endif()

