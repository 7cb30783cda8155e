// A byte buffer from the C runtime, freed on leaving the scope: the
// conformance drivers' expected planes and rows (freestanding, no standard
// library).
#ifndef QUORVANT_CONFORMANCE_BYTE_BUFFER_H
#define QUORVANT_CONFORMANCE_BYTE_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include "base/c_runtime.h"

namespace quorvant::test {

class Bytes {
 public:
  explicit Bytes(size_t size) : bytes(static_cast<uint8_t*>(malloc(size ? size : 1))) {}
  ~Bytes() { free(bytes); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  uint8_t* data() const { return bytes; }

 private:
  uint8_t* bytes;
};

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_BYTE_BUFFER_H
