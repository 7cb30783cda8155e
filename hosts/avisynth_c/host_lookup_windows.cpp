#include "base/kernel32.h"
#include "hosts/avisynth_c/host_lookup.h"

namespace quorvant {
namespace {

// Every function from one loaded module, or none.
bool lookUpInModule(void* module, AvsCFunctions& functions) {
  return module &&
         lookUpAvsCFunctions([module](const char* name) { return GetProcAddress(module, name); },
                             functions);
}

// The module that holds `address`, without taking a reference: the host
// keeps its module loaded while it uses the plugin.
void* moduleHolding(const void* address) {
  void* module = nullptr;
  if (!address || !GetModuleHandleExA(kModuleFromAddress | kModuleUnchangedReferenceCount,
                                      static_cast<const char*>(address), &module)) {
    return nullptr;
  }
  return module;
}

}  // namespace

// The host's functions are exports of its AviSynth.dll (undecorated names,
// also on 32-bit Windows), which called the entry and is loaded under that
// name.
bool findAvsCFunctions(const void* addressInHost, AvsCFunctions& functions) {
  return lookUpInModule(moduleHolding(addressInHost), functions) ||
         lookUpInModule(GetModuleHandleA("AviSynth.dll"), functions);
}

}  // namespace quorvant
