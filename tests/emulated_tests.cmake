# The tests of a cross build (aarch64/toolchain.cmake), whose programs run
# under the emulator (CMAKE_CROSSCOMPILING_EMULATOR: aarch64/run_under_qemu.sh,
# which exits with 77, reported as skipped with the reason, where this machine
# cannot run them). Emulation is many times slower than the processor, and a
# program cannot be asked for its list of tests while it is built without
# it, so each test program that adds coverage on the other architecture is
# one CTest test, and the others are left unbuilt. This replaces
# gtest_discover_tests for every folder included after it.
#
# Run there: the kernel forms against the scalar ones and the walk over them;
# the functions through the embedded host (the plugin's own tests), the C
# entry (the conformance suite's cases, in an older host too, finding the
# host's functions) and the VapourSynth entry; the runner as a program,
# through the tests that compute frames with every function, and the
# conformance suite's formulas through it at several depths and layouts (a
# few seconds natively: the NEON kernels at every depth as Y4M files reach
# them). Not run there: the concurrency tests (the emulator keeps this
# machine's memory ordering, so they show nothing new), running out of
# memory, the long run and the runner's other tests (the same code as
# natively, many times slower), ffmpeg and the documentation.

# Test program, then the gtest filter of what runs (* for all of it).
set(quorvant_emulated_tests
  kernel_equivalence_tests "*"
  plane_walk_tests "*"
  plugin_tests "*"
  c_entry_tests "*"
  c_older_host_tests "*"
  c_host_lookup_tests "*"
  vapoursynth_tests "*"
  runner_script_tests "*"
  runner_cli_tests
  "RunnerCommandLine.BundledExampleUsesEveryFunctionAndKeepsTheColour:RunnerOutput.*:RunnerY4M.RoundTripThroughAFileAndStandardInput:RunnerPlugins.*"
  runner_conformance_tests "*")

# The runner's tests start the runner, an aarch64 program: they need the
# kernel to hand it to the emulator (binfmt_misc), which the emulator script
# checks first.
set(quorvant_tests_starting_programs runner_cli_tests runner_conformance_tests)

function(gtest_discover_tests target)
  list(FIND quorvant_emulated_tests ${target} at)
  if(at EQUAL -1)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  math(EXPR at "${at} + 1")
  list(GET quorvant_emulated_tests ${at} filter)
  set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  if(target IN_LIST quorvant_tests_starting_programs)
    list(APPEND emulator --starts-programs)
  endif()
  add_test(NAME ${target}
    COMMAND ${emulator} $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${target} PROPERTIES SKIP_RETURN_CODE 77 LABELS emulated)
endfunction()
