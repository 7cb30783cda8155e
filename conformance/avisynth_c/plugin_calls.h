// The host's calls of the plugin's functions: the entry, the creators and
// the filter callbacks. On 32-bit Windows each of them must be __stdcall,
// removing its own arguments from the stack; the calls go through a thunk
// that compares the stack pointer before and after and puts it right, so
// that a function of another convention is caught here whatever the
// plugin's declarations say. Elsewhere they are plain calls.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_CALLS_H
#define QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_CALLS_H

#include "interfaces/avisynth_c.h"

namespace quorvant::test::avsc {

// `popped`: whether the function removed exactly its arguments (always true
// where there is nothing to check).
const char* callEntry(AVS_PluginInitFunc entry, AVS_ScriptEnvironment* env, bool& popped);
AVS_Value callCreator(AVS_ApplyFunc apply, AVS_ScriptEnvironment* env, const AVS_Value& args,
                      void* userData, bool& popped);
AVS_VideoFrame* callGetFrame(AVS_GetFrameFunc getFrame, AVS_FilterInfo* fi, int n, bool& popped);
int callSetCacheHints(AVS_SetCacheHintsFunc setCacheHints, AVS_FilterInfo* fi, int hints, int range,
                      bool& popped);
void callFreeFilter(AVS_FreeFilterFunc freeFilter, AVS_FilterInfo* fi, bool& popped);

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_CALLS_H
