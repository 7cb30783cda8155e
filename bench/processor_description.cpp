/*
 * Builds two one-line machine descriptions. On x86 the first holds the cpuid brand string, the
 * family, model and stepping from leaf 1, and a virtual machine flag; on every platform it adds
 * the logical processor count from the benchmark library. The second lists each cache with its
 * size and sharing count.
 */
#include "bench/processor_description.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quorvant::bench {

namespace {

#if defined(__i386__) || defined(__x86_64__)
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // Strips spaces at both ends only; an all-space or empty brand gives an empty string.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
#endif

// Uses the largest unit that divides exactly: 32768 gives 32 KiB, and 1536 gives 1536 B.
std::string sizeText(int bytes) {
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1 << 10) && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " B";
}

}  // namespace

std::string processorDescription() {
  std::string text = "unknown processor";
  std::string details;
  bool virtualMachine = false;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The brand string, 48 bytes from three leaves.
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000004u) {
    // One byte past the three 16-byte leaves stays zero, so the string always ends.
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      unsigned regs[4];
      __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
      std::memcpy(brand + 16 * leaf, regs, sizeof regs);
    }
    text = trimmed(brand);
  }
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    // Family and model with their extensions, as the processor's documentation counts them.
    const unsigned baseFamily = (eax >> 8) & 0xF;
    // The extended family is added only when the base is 15: base 15 with extension 10 gives 25.
    const unsigned family = baseFamily == 0xF ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
    unsigned model = (eax >> 4) & 0xF;
    // The extended model becomes the high nibble: extension 1 over base 1 gives 17.
    if (baseFamily == 0x6 || baseFamily == 0xF) model |= ((eax >> 16) & 0xF) << 4;
    details = "family " + std::to_string(family) + ", model " + std::to_string(model) +
              ", stepping " + std::to_string(eax & 0xF);
    // Bit 31 of ECX in leaf 1 is set under a hypervisor.
    virtualMachine = (ecx >> 31) & 1;
  }
#endif
  const int processors = benchmark::CPUInfo::Get().num_cpus;
  details += (details.empty() ? "" : "; ") + std::to_string(processors) + " logical processor" +
             (processors == 1 ? "" : "s");
  if (virtualMachine) details += ", virtual machine";
  text += " (" + details + ")";
  return text;
}

std::string cacheDescription() {
  std::string text;
  for (const benchmark::CPUInfo::CacheInfo& cache : benchmark::CPUInfo::Get().caches) {
    if (!text.empty()) text += ", ";
    // Other cache types, such as unified, get no letter.
    const std::string kind = cache.type == "Data" ? "d" : cache.type == "Instruction" ? "i" : "";
    text += "L" + std::to_string(cache.level) + kind + " " + sizeText(cache.size);
    if (cache.num_sharing > 1) text += " (shared by " + std::to_string(cache.num_sharing) + ")";
  }
  return text.empty() ? "cache sizes unknown" : text;
}

}  // namespace quorvant::bench
