# Checks a built Quorvant.dll as a host sees it: the image's machine, a DLL,
# exactly the exported names (in any order), and imports from system DLLs
# only.
#   cmake -DREADOBJ=llvm-readobj -DDLL=Quorvant.dll -DMACHINE=IMAGE_FILE_MACHINE_I386
#         "-DEXPORTS=_AvisynthPluginInit2@4;_avisynth_c_plugin_init@4" -P check_dll.cmake
cmake_minimum_required(VERSION 3.20)
set(system_dlls msvcrt.dll kernel32.dll)

if(NOT READOBJ)
  message(FATAL_ERROR "llvm-readobj was not found: the DLL cannot be checked (install llvm)")
endif()
if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "${DLL} was not built")
endif()

function(read_dll option output)
  execute_process(COMMAND ${READOBJ} ${option} ${DLL} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "llvm-readobj ${option} cannot read ${DLL}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

read_dll(--file-headers headers)
string(REGEX MATCH "Machine: ([A-Z0-9_]+)" found "${headers}")
message(STATUS "machine: ${CMAKE_MATCH_1}")
if(NOT CMAKE_MATCH_1 STREQUAL MACHINE)
  message(FATAL_ERROR "expected a ${MACHINE} image, found ${CMAKE_MATCH_1}")
endif()
if(NOT headers MATCHES "IMAGE_FILE_DLL")
  message(FATAL_ERROR "${DLL} is not marked as a DLL")
endif()

read_dll(--coff-exports exports)
string(REGEX MATCHALL "Name: [^\n]+" names "${exports}")
list(TRANSFORM names REPLACE "^Name: " "")
list(SORT names)
set(expected ${EXPORTS})
list(SORT expected)
message(STATUS "exported names: ${names}")
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "expected exactly the exported names ${expected}, found: ${names}")
endif()

read_dll(--coff-imports imports)
string(REGEX MATCHALL "Name: [^\n]+" libraries "${imports}")
list(TRANSFORM libraries REPLACE "^Name: " "")
message(STATUS "imported DLLs: ${libraries}")
foreach(library IN LISTS libraries)
  string(TOLOWER "${library}" library)
  if(NOT library IN_LIST system_dlls)
    message(FATAL_ERROR "imports from ${library}, which is not a system DLL")
  endif()
endforeach()
