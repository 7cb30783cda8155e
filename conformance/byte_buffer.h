// A buffer of plain values from the C runtime, freed on leaving the scope:
// the conformance drivers' expected planes and rows, and lists too large
// for a stack frame of the freestanding Windows build, which has no stack
// probe helper (no standard library).
#ifndef QUORVANT_CONFORMANCE_BYTE_BUFFER_H
#define QUORVANT_CONFORMANCE_BYTE_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include "base/c_runtime.h"

namespace quorvant::test {

template <class Value>
class Buffer {
 public:
  explicit Buffer(size_t count)
      : values(static_cast<Value*>(malloc(count ? count * sizeof(Value) : 1))) {}
  ~Buffer() { free(values); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Value* data() const { return values; }

 private:
  Value* values;
};

using Bytes = Buffer<uint8_t>;

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_BYTE_BUFFER_H
