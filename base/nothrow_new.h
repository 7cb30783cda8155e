// `new (std::nothrow)` in every build. The hosted builds take it from <new>.
// The freestanding Windows build has no standard library: it declares the
// tag and the two functions here and defines them in
// base/cxx_runtime.cpp over msvcrt's operator new, which answers
// null when memory runs out.
#ifndef QUORVANT_BASE_NOTHROW_NEW_H
#define QUORVANT_BASE_NOTHROW_NEW_H

#if defined(QUORVANT_FREESTANDING)
#include <stddef.h>

namespace std {
struct nothrow_t {
  explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std

void* operator new(size_t size, const std::nothrow_t&) noexcept;
// Gives the storage back when the constructor raises.
void operator delete(void* storage, const std::nothrow_t&) noexcept;
#else
#include <new>
#endif

#endif  // QUORVANT_BASE_NOTHROW_NEW_H
