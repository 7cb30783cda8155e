#include "tests/c_host/executed_encodings.h"

#if QUORVANT_HAS_EXECUTED_ENCODINGS
#include <link.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quorvant::test::c_host {
namespace {

struct Segment {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

// The executable PT_LOAD segment of a loaded object that holds `address`.
Segment executableSegmentHolding(uintptr_t address) {
  struct Search {
    uintptr_t address;
    Segment found;
  } search{address, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search& s = *static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
          const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
          if (s.address >= begin && s.address < begin + header.p_memsz) {
            s.found = Segment{begin, begin + header.p_memsz};
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}

// What the trap handler reads and counts; set only while an action is
// stepped (a signal handler reaches nothing else).
Segment steppedSegment;
ExecutedEncodings* counts = nullptr;

// Legacy prefixes: segment overrides, operand and address size, lock, repeat.
bool isLegacyPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
      return true;
    default:
      return false;
  }
}

// After each stepped instruction: the next one's first bytes, at the
// interrupted instruction pointer. In 64-bit code 0xC4 and 0xC5 always
// begin a VEX prefix and 0x62 an EVEX one.
void onTrap(int, siginfo_t*, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  const uintptr_t ip = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
  if (!counts || ip < steppedSegment.begin || ip >= steppedSegment.end) return;
  ++counts->instructions;
  const uint8_t* byte = reinterpret_cast<const uint8_t*>(ip);
  while (isLegacyPrefix(*byte)) ++byte;
  if (*byte >= 0x40 && *byte <= 0x4F) ++byte;  // REX
  if (*byte == 0x62) ++counts->evex;
  if (*byte == 0xC4 || *byte == 0xC5) ++counts->vex;
}

// Sets and clears the trap flag (EFLAGS bit 8): with it set, the processor
// raises a trap after every instruction. The 128 bytes below the stack
// pointer may hold the caller's data (the red zone), so the flags are
// pushed below them.
void setTrapFlag() {
  __asm__ volatile("sub $128, %%rsp\n\tpushfq\n\torq $0x100, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp" ::
                       : "memory", "cc");
}
void clearTrapFlag() {
  __asm__ volatile(
      "sub $128, %%rsp\n\tpushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp" ::
          : "memory", "cc");
}

}  // namespace

ExecutedEncodings encodingsExecuted(const void* codeInLibrary,
                                    const std::function<void()>& action) {
  const Segment segment = executableSegmentHolding(reinterpret_cast<uintptr_t>(codeInLibrary));
  if (segment.begin == segment.end) throw std::runtime_error("no loaded code at that address");
  ExecutedEncodings result;
  struct sigaction trap, previous;
  std::memset(&trap, 0, sizeof trap);
  trap.sa_sigaction = onTrap;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  sigaction(SIGTRAP, &trap, &previous);
  steppedSegment = segment;
  counts = &result;
  setTrapFlag();
  try {
    action();
  } catch (...) {
    clearTrapFlag();
    counts = nullptr;
    sigaction(SIGTRAP, &previous, nullptr);
    throw;
  }
  clearTrapFlag();
  counts = nullptr;
  steppedSegment = Segment{};
  sigaction(SIGTRAP, &previous, nullptr);
  return result;
}

}  // namespace quorvant::test::c_host
#endif
