// The C plugin interface's entry, which AviSynth+ looks for before the
// version-2 one: it finds the host's functions, registers the script
// functions of the table and answers the description.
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
// unloaded, so this lives as long as the library and is read-only once made
// (a function-local static: made once, even when two environments load the
// library at the same time).
class CEntryTable {
 public:
  explicit CEntryTable(const void* addressInHost) : found(findAvsCFunctions(addressInHost, host)) {
    for (int i = 0; i < kScriptFunctionCount; ++i) {
      registrations[i] = CRegistration{&host, &kScriptFunctions[i]};
    }
  }
  CEntryTable(const CEntryTable&) = delete;
  CEntryTable& operator=(const CEntryTable&) = delete;

  AvsCFunctions host = {};
  const bool found;
  CRegistration registrations[kScriptFunctionCount] = {};
};

const CEntryTable& entryTable(const void* addressInHost) {
  static const CEntryTable table(addressInHost);
  return table;
}

AVS_Value CreateAvisynthCFilter(AVS_ScriptEnvironment* env, AVS_Value args, void* userData) {
  const CRegistration& registration = *static_cast<const CRegistration*>(userData);
  return createAvisynthCFilter(*registration.host, *registration.function, env, args);
}

}  // namespace
}  // namespace quorvant

// The host called this entry from its own library, so the return address
// tells where to find its functions. Without them nothing is registered.
extern "C" __attribute__((visibility("default"))) const char* avisynth_c_plugin_init(
    AVS_ScriptEnvironment* env) {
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
