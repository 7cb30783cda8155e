// The kernel32.dll functions that our Windows code calls, declared here for
// the freestanding build (no Windows headers): loading a library and
// finding its exports, and finding a library already loaded.
#ifndef QUORVANT_BASE_KERNEL32_H
#define QUORVANT_BASE_KERNEL32_H

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* fileName);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* procName);
__declspec(dllimport) unsigned long __stdcall GetLastError();
// The module loaded under this name (".dll" may be left out), or null; no
// reference is taken.
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
// With kModuleFromAddress, `moduleName` is an address and the module is the
// one that holds it.
__declspec(dllimport) int __stdcall GetModuleHandleExA(unsigned long flags, const char* moduleName,
                                                       void** module);
}

namespace quorvant {

enum : unsigned long {
  kModuleUnchangedReferenceCount = 0x2,  // GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT
  kModuleFromAddress = 0x4,              // GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
};

}  // namespace quorvant

#endif  // QUORVANT_BASE_KERNEL32_H
