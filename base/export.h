// What makes an entry visible to the host that loads the library: exported
// from the Windows DLLs, of default visibility in the Linux library (which
// hides everything else).
#ifndef QUORVANT_BASE_EXPORT_H
#define QUORVANT_BASE_EXPORT_H

#if defined(_WIN32)
#define QUORVANT_EXPORT __declspec(dllexport)
#else
#define QUORVANT_EXPORT __attribute__((visibility("default")))
#endif

#endif  // QUORVANT_BASE_EXPORT_H
