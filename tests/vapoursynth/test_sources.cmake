# The VapourSynth entry's tests, named once for the Linux build (this
# folder) and for their Windows build under Wine (windows/vapoursynth_tests). Paths are
# absolute.
set(QUORVANT_VAPOURSYNTH_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/argument_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vapoursynth_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vapoursynth_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../pattern_byte.cpp)
set(QUORVANT_VAPOURSYNTH_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registration_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_values_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errors_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conformance_cases_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/depth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoload_test.cpp)
set(QUORVANT_VAPOURSYNTH_CONCURRENCY_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/concurrency_test.cpp)
