# Checks that the code of one wide instruction set (AVX2 or AVX-512) in a
# Windows sub-build can be reached only through that set's table of forms
# (kAvx2Forms, kAvx512Forms), whose forms run only after the processor
# check: the object compiled for the set (avx2.cpp with -mavx2, avx512.cpp
# with -mavx512f -mavx512bw -mavx512vl) defines that table and no function
# visible outside it. An inline function of a shared header compiled there
# would be one, and the linker could keep that copy for every caller, code
# that runs on any processor included.
#   cmake -DREADOBJ=llvm-readobj -DBUILD_DIR=windows-x86_64 -DSET=avx512 -P check_wide_object.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT READOBJ)
  message(FATAL_ERROR "llvm-readobj was not found: the object cannot be checked (install llvm)")
endif()
if(NOT SET MATCHES "^(avx2|avx512)$")
  message(FATAL_ERROR "SET must be avx2 or avx512, not '${SET}'")
endif()
file(GLOB_RECURSE objects "${BUILD_DIR}/CMakeFiles/*/${SET}.cpp.obj")
list(LENGTH objects count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ${SET} object in ${BUILD_DIR}, found ${count}: ${objects}")
endif()

execute_process(COMMAND ${READOBJ} --symbols ${objects} OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "llvm-readobj --symbols cannot read ${objects}")
endif()

# The table's name: kAvx2Forms, kAvx512Forms.
string(SUBSTRING "${SET}" 0 1 initial)
string(TOUPPER "${initial}" initial)
string(SUBSTRING "${SET}" 1 -1 rest)
set(table "k${initial}${rest}Forms")

# One list entry per symbol (brackets would hold list entries together); a
# symbol defined here and visible outside has a section (not
# IMAGE_SYM_UNDEFINED) and external storage, a function also type Function.
string(REGEX REPLACE "[][;]" "" text "${text}")
string(REPLACE "Symbol {" ";" symbols "${text}")
set(tables)
set(functions)
foreach(symbol IN LISTS symbols)
  if(symbol MATCHES "StorageClass: External" AND NOT symbol MATCHES "Section: IMAGE_SYM_UNDEFINED")
    string(REGEX MATCH "Name: ([^\n]+)" found "${symbol}")
    set(name "${CMAKE_MATCH_1}")
    if(symbol MATCHES "ComplexType: Function")
      list(APPEND functions "${name}")
    elseif(name MATCHES "^\\?${table}@")
      list(APPEND tables "${name}")
    endif()
  endif()
endforeach()
message(STATUS "${SET} table of forms defined: ${tables}")
if(NOT tables)
  message(FATAL_ERROR "no ${table} found in ${objects}")
endif()
if(functions)
  message(FATAL_ERROR "compiled for ${SET} and visible outside its object: ${functions}")
endif()
