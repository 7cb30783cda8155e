// What the benchmark ran on, printed with its table so that figures from
// different machines can be told apart: the processor's name and family,
// model and stepping as cpuid reports them, and the cache sizes.
#ifndef QUORVANT_BENCH_PROCESSOR_DESCRIPTION_H
#define QUORVANT_BENCH_PROCESSOR_DESCRIPTION_H

#include <string>

namespace quorvant::bench {

// For example "AMD EPYC (family 25, model 17, stepping 1; 2 logical
// processors, virtual machine)".
std::string processorDescription();

// For example "L1d 32 KiB, L1i 32 KiB, L2 1 MiB, L3 32 MiB (shared by 2)".
std::string cacheDescription();

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_PROCESSOR_DESCRIPTION_H
