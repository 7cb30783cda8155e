// The C++ runtime pieces that the compiler calls and msvcrt.dll lacks, for
// the freestanding Windows builds (the DLLs and their programs):
//  - __std_terminate, reached when an exception leaves a function that may
//    not throw; it ends the process as std::terminate does;
//  - the non-throwing operator new and its operator delete, over msvcrt's
//    operator new, which answers null when memory runs out.
#include "base/nothrow_new.h"

extern "C" {
void __cdecl abort();

void __cdecl __std_terminate() { abort(); }
}

namespace std {
const nothrow_t nothrow{};
}  // namespace std

void* operator new(size_t size, const std::nothrow_t&) noexcept { return ::operator new(size); }

void operator delete(void* storage, const std::nothrow_t&) noexcept { ::operator delete(storage); }
