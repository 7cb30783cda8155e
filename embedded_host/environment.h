// The embedded host's script environment: a function table that checks
// arguments against parameter strings as the host does, and frames from
// its pool (embedded_host/frame.h) with the host's counting and
// writability rules, in every layout of embedded_host/pixel_type.h.
// Plugins are loaded through the version-2 entry, or through the C
// interface's (embedded_host/c_interface.h) as AviSynth+ loads them.
#ifndef QUORVANT_EMBEDDED_HOST_ENVIRONMENT_H
#define QUORVANT_EMBEDDED_HOST_ENVIRONMENT_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "embedded_host/frame_pool.h"
#include "embedded_host/script_error.h"
#include "interfaces/avisynth.h"
#include "interfaces/avisynth_c.h"

namespace quorvant::embedded {

// A script function: its creator is a version-2 one (apply) or a C
// interface one (applyC), the other null.
struct RegisteredFunction {
  std::string name;
  std::string params;
  ApplyFunc apply;
  AVS_ApplyFunc applyC;
  void* userData;
};

// What the host writes into a new frame before anyone writes it: nothing
// (as real hosts do), or a value into every byte of the luma plane's rows
// over their pitch, and one into the chroma planes'. The values are 8-bit
// ones: deeper samples get them scaled (128 is 512 at 10 bits).
struct FrameFill {
  std::optional<uint8_t> luma;
  std::optional<uint8_t> chroma;
};

// Which entry loadPlugin calls: the version-2 entry, or as AviSynth+ does,
// the C interface's first (avisynth_c_plugin_init2, then
// avisynth_c_plugin_init), the version-2 one when it has neither.
enum class PluginEntry { avisynth2, cInterfaceFirst };

class PluginLibrary;

class Environment : public IScriptEnvironment {
 public:
  // The x86 flags the version-2 entry reads, and on ARM also the flag that
  // AviSynth+ reports there for NEON (the C entry's; 0x01, CPUF_FORCE on x86).
  // An environment starts with these and the flags of the wide x86 sets
  // that the processor has (embedded_host/processor_flags.h).
#if defined(__aarch64__) || defined(_M_ARM64)
  static constexpr int kDefaultCpuFlags =
      CPUF_MMX | CPUF_INTEGER_SSE | CPUF_SSE | CPUF_SSE2 | AVS_CPU_ARM_NEON;
#else
  static constexpr int kDefaultCpuFlags = CPUF_MMX | CPUF_INTEGER_SSE | CPUF_SSE | CPUF_SSE2;
#endif

  Environment();
  ~Environment() override;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // --- IScriptEnvironment ---
  int AVS_STDCALL GetCPUFlags() override;
  char* AVS_STDCALL SaveString(const char* s, int length = -1) override;
  char* AVS_CDECL Sprintf(const char* fmt, ...) override;
  char* AVS_STDCALL VSprintf(const char* fmt, va_list val) override;
  [[noreturn]] void AVS_CDECL ThrowError(const char* fmt, ...) override;
  void AVS_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                               void* user_data) override;
  bool AVS_STDCALL FunctionExists(const char* name) override;
  AVSValue AVS_STDCALL Invoke(const char* name, const AVSValue args,
                              const char** arg_names = 0) override;
  AVSValue AVS_STDCALL GetVar(const char* name) override;
  bool AVS_STDCALL SetVar(const char* name, const AVSValue& val) override;
  bool AVS_STDCALL SetGlobalVar(const char* name, const AVSValue& val) override;
  void AVS_STDCALL PushContext(int level = 0) override;
  void AVS_STDCALL PopContext() override;
  PVideoFrame AVS_STDCALL NewVideoFrame(const VideoInfo& vi, int align = FRAME_ALIGN) override;
  bool AVS_STDCALL MakeWritable(PVideoFrame* pvf) override;
  void AVS_STDCALL BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                          int height) override;
  void AVS_STDCALL AtExit(ShutdownFunc function, void* user_data) override;
  void AVS_STDCALL CheckVersion(int version = AVISYNTH_INTERFACE_VERSION) override;
  PVideoFrame AVS_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                                   int new_height) override;
  int AVS_STDCALL SetMemoryMax(int mem) override;
  int AVS_STDCALL SetWorkingDir(const char* newdir) override;
  void* AVS_STDCALL ManageCache(int key, void* data) override;
  bool AVS_STDCALL PlanarChromaAlignment(PlanarChromaAlignmentMode key) override;
  PVideoFrame AVS_STDCALL SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                         int new_row_size, int new_height, int rel_offsetU,
                                         int rel_offsetV, int new_pitchUV) override;

  // --- the host's own side ---
  // Nothing by default.
  void setFrameFill(const FrameFill& fill) { frameFill = fill; }
  // A new frame for a source that writes every row of it: never filled.
  // Counted as a NewVideoFrame call.
  PVideoFrame newFrameToOverwrite(const VideoInfo& vi);

  // Loads a plugin library (dlopen), calls its entry as a host does and
  // answers the entry's description string. The library stays loaded for
  // the environment's life. Through the C entry, the library finds the
  // host's functions only where the program exports them
  // (embedded_host/c_exports.cpp).
  std::string loadPlugin(const std::string& path, PluginEntry entry = PluginEntry::avisynth2);

  // A function with a creator of the C interface (its add_function).
  void addCFunction(const char* name, const char* params, AVS_ApplyFunc apply, void* userData);

  // Calls a registered function by name with positional arguments, checking
  // them against its parameter string first. Optional parameters ([name]t)
  // may be given in order after the others, as in the host; those left out
  // are passed as undefined values.
  AVSValue call(const std::string& name, const std::vector<AVSValue>& args);
  const RegisteredFunction* findFunction(const std::string& name) const;
  const std::vector<RegisteredFunction>& functions() const { return table; }
  static bool argumentsMatch(const std::string& params, const std::vector<AVSValue>& args);

  // Called as each host call that can fail begins (a source's GetFrame,
  // NewVideoFrame), with its name; a host call fails by raising here. Here
  // none does: a host made from this one may make one fail.
  virtual void hostCall(const char* what);

  FramePoolStats poolStats() const { return pool.stats(); }

 private:
  PVideoFrame newFrame(const VideoInfo& vi, int align, const FrameFill& fill);

  const int cpuFlags;
  FrameFill frameFill;
  std::vector<RegisteredFunction> table;
  std::map<std::string, AVSValue> variables;
  std::mutex stringsMutex;  // guards the saved strings
  std::deque<std::string> savedStrings;
  std::vector<std::pair<ShutdownFunc, void*>> atExit;
  std::vector<std::unique_ptr<PluginLibrary>> plugins;
  FramePool pool;
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_ENVIRONMENT_H
