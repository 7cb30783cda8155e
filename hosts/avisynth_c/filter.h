// The filter of every script function in the C plugin interface, driven by
// the function's row of the table: the creator's checks and the frame
// callbacks. Each filter keeps its own state in its record's user_data and
// shares only the read-only table of host functions.
#ifndef QUORVANT_HOSTS_AVISYNTH_C_FILTER_H
#define QUORVANT_HOSTS_AVISYNTH_C_FILTER_H

#include "filters/function_table.h"
#include "interfaces/avisynth_c.h"

namespace quorvant {

// What the creator of `function` answers the host for a script call: a clip
// value holding one reference to a new filter, or an error value with one
// of the row's messages. The first clip must be planar YUV, YUVA or Y of 8,
// 10, 12, 14 or 16 bits; then come the version-2 entry's checks, each extra
// clip's bit depth after its height (on ARM the host must report NEON, for
// every function). A failed call keeps no reference.
// `host` must outlive the filter.
AVS_Value createAvisynthCFilter(const AvsCFunctions& host, const ScriptFunction& function,
                                AVS_ScriptEnvironment* env, AVS_Value args);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_C_FILTER_H
