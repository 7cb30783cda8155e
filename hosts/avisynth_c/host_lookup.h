// Finding the C interface host's functions at run time. The plugin does not
// link against the host library. On Linux the host program may have linked
// it (its symbols are global) or opened it privately (RTLD_LOCAL), and only
// a look-up in the library that called the entry works in both cases. On
// Windows the host's AviSynth.dll is loaded in the process already; the
// library imports from system DLLs only.
#ifndef QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H
#define QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H

#include "interfaces/avisynth_c.h"

namespace quorvant {

// Looks every function up (the optional ones in the same library, null
// where it has none), trying in turn the loaded library that holds
// `addressInHost` (the entry's return address: the host called from
// there), then, on Linux, the loaded host library by each soname the host
// has had and the global scope; on Windows the loaded AviSynth.dll. Never
// loads a library. Answers false, leaving `functions` alone, when no one of
// them has all the functions that are not optional.
bool findAvsCFunctions(const void* addressInHost, AvsCFunctions& functions);

// Every function from one library, or none; the optional ones from the
// same library, where it has them. `address(name)` answers the address of
// the function exported under `name`, or null. What each platform's
// look-up does in each library it tries.
template <class Address>
bool lookUpAvsCFunctions(const Address& address, AvsCFunctions& functions) {
  AvsCFunctions found;
#define QUORVANT_LOOK_UP(name, result, params) \
  found.name = reinterpret_cast<result(AVSC_CALL*) params>(address("avs_" #name));
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_LOOK_UP)
  QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_LOOK_UP)
#undef QUORVANT_LOOK_UP
#define QUORVANT_REQUIRE(name, result, params) \
  if (!found.name) return false;
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_REQUIRE)
#undef QUORVANT_REQUIRE
  functions = found;
  return true;
}

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H
