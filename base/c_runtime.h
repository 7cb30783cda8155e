// The few C runtime functions that the programs built for every platform use
// (the conformance host, the kernel forms check, the kernel timing). The
// Windows build is freestanding: there they are declared here and imported
// from msvcrt.dll; a hosted build (Linux) takes them from the system's
// headers.
#ifndef QUORVANT_BASE_C_RUNTIME_H
#define QUORVANT_BASE_C_RUNTIME_H

#include <stddef.h>

#if defined(QUORVANT_FREESTANDING)
extern "C" {
int __cdecl printf(const char* format, ...);
int __cdecl fflush(void* stream);  // a FILE*; null flushes every stream
void* __cdecl malloc(size_t size);
void __cdecl free(void* block);
void __cdecl exit(int status);
void* __cdecl memset(void* destination, int value, size_t size);
void* __cdecl memcpy(void* destination, const void* source, size_t size);
int __cdecl memcmp(const void* first, const void* second, size_t size);
int __cdecl strcmp(const char* first, const char* second);
}
#else
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#endif

namespace quorvant {

// Output reaches the terminal before anything else happens: a crash in the
// code under test must not swallow what was printed before it.
inline void flushOutput() { fflush(nullptr); }

}  // namespace quorvant

#endif  // QUORVANT_BASE_C_RUNTIME_H
