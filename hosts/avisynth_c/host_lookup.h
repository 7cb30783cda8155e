// Finding the C interface host's functions at run time. The plugin does not
// link against the host library: the host program may have linked it (its
// symbols are global) or opened it privately (RTLD_LOCAL), and only a look-up
// in the library that called the entry works in both cases.
#ifndef QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H
#define QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H

#include "interfaces/avisynth_c.h"

namespace quorvant {

// Looks every function up (the optional ones in the same library, null
// where it has none), trying in turn: the loaded library that holds
// `addressInHost` (the entry's return address: the host called from there),
// the loaded host library by each soname the host has had, and the global
// scope. Never loads a library. Answers false, leaving `functions` alone,
// when no one of them has all the functions that are not optional.
bool findAvsCFunctions(const void* addressInHost, AvsCFunctions& functions);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_C_HOST_LOOKUP_H
