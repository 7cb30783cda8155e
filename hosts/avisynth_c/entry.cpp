// The C plugin interface's entry, which AviSynth+ looks for before the
// version-2 one: it finds the host's functions, registers the script
// functions of the table and answers the description. The same in every
// build: on 32-bit Windows it is __stdcall, exported as
// _avisynth_c_plugin_init@4, the name that host looks for first.
#include "base/export.h"
#include "base/once.h"
#include "filters/function_table.h"
#include "hosts/avisynth_c/filter.h"
#include "hosts/avisynth_c/host_lookup.h"
#include "interfaces/avisynth_c.h"

namespace quorvant {
namespace {

// What a creator is registered with: the host's functions and its row.
struct CRegistration {
  const AvsCFunctions* host;
  const ScriptFunction* function;
};

// The host's functions, found by the first entry call, and one registration
// per row pointing at them. The host calls creators and filters from any
// thread long after the entry's environment is gone, and the interface tells
// a plugin neither when an environment ends nor when the library is
// unloaded, so this lives as long as the library and is read-only once made.
// Made once, even when two environments load the library at the same time
// (on Windows too, whose builds guard no static's initialization: the table
// is zero until its Once fills it).
struct CEntryTable {
  Once made;
  bool found;
  AvsCFunctions host;
  CRegistration registrations[kScriptFunctionCount];
};

const CEntryTable& entryTable(const void* addressInHost) {
  static CEntryTable table;
  table.made.run([addressInHost] {
    table.found = findAvsCFunctions(addressInHost, table.host);
    for (int i = 0; i < kScriptFunctionCount; ++i) {
      table.registrations[i] = CRegistration{&table.host, &kScriptFunctions[i]};
    }
  });
  return table;
}

AVS_Value AVSC_CALL CreateAvisynthCFilter(AVS_ScriptEnvironment* env, AVS_Value args,
                                          void* userData) {
  const CRegistration& registration = *static_cast<const CRegistration*>(userData);
  return createAvisynthCFilter(*registration.host, *registration.function, env, args);
}

}  // namespace
}  // namespace quorvant

// The host called this entry from its own library, so the return address
// tells where to find its functions. Without them nothing is registered.
extern "C" QUORVANT_EXPORT const char* AVSC_CALL
avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
  using namespace quorvant;
  const CEntryTable& table = entryTable(__builtin_return_address(0));
  if (table.found) {
    for (const CRegistration& registration : table.registrations) {
      table.host.add_function(env, registration.function->name, registration.function->parameters,
                              CreateAvisynthCFilter, const_cast<CRegistration*>(&registration));
    }
  }
  return kPluginDescription;
}
