#include "embedded_host/environment.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "embedded_host/c_interface.h"
#include "embedded_host/pixel_format.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/plugin_library.h"
#include "embedded_host/processor_flags.h"

namespace quorvant::embedded {

namespace {

int64_t roundUp(int64_t value, int multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (length < 0) return fmt;
  std::string text(size_t(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, args);
  text.resize(size_t(length));
  return text;
}

// One item of a parameter string: a type letter, optional '*' (any number)
// or '+' (one or more); items with a [name] are optional (given in order
// after the others, since scripts here have no named arguments).
struct ParamItem {
  char type;
  char repeat;  // 0, '*', '+', or '?' for an optional one
};

std::vector<ParamItem> positionalItems(const std::string& params) {
  std::vector<ParamItem> items;
  for (size_t i = 0; i < params.size();) {
    bool named = false;
    if (params[i] == '[') {
      const size_t close = params.find(']', i);
      if (close == std::string::npos) break;
      named = true;
      i = close + 1;
      if (i >= params.size()) break;
    }
    ParamItem item{params[i++], 0};
    if (i < params.size() && (params[i] == '*' || params[i] == '+')) item.repeat = params[i++];
    if (named && !item.repeat) item.repeat = '?';
    items.push_back(item);
  }
  return items;
}

bool valueHasType(const AVSValue& value, char type) {
  switch (type) {
    case 'c':
      return value.IsClip();
    case 'i':
      return value.IsInt();
    case 'f':
      return value.IsFloat();
    case 's':
      return value.IsString();
    case 'b':
      return value.IsBool();
    case '.':
      return value.Defined();
    default:
      return false;
  }
}

bool matchFrom(const std::vector<ParamItem>& items, size_t item, const std::vector<AVSValue>& args,
               size_t arg) {
  if (item == items.size()) return arg == args.size();
  const ParamItem& p = items[item];
  if (!p.repeat) {
    return arg < args.size() && valueHasType(args[arg], p.type) &&
           matchFrom(items, item + 1, args, arg + 1);
  }
  // A repeated item takes as many as it can, then gives back as needed.
  size_t end = arg;
  while (end < args.size() && valueHasType(args[end], p.type)) ++end;
  if (p.repeat == '?') end = std::min(end, arg + 1);
  const size_t least = p.repeat == '+' ? arg + 1 : arg;
  for (size_t stop = end + 1; stop-- > least;) {
    if (matchFrom(items, item + 1, args, stop)) return true;
  }
  return false;
}

// Writes `value` (an 8-bit one, scaled to the depth) into every sample of
// `bytes` bytes.
void fillSamples(BYTE* data, size_t bytes, uint8_t value, int bits) {
  if (bits <= 8) {
    std::memset(data, value, bytes);
    return;
  }
  const unsigned sample = unsigned(value) << (bits - 8);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    data[i] = BYTE(sample & 0xFF);
    data[i + 1] = BYTE(sample >> 8);
  }
}

// A new frame of `vi`'s size in `format` (one plane of the pixel type's
// row size without one), each plane at an offset and pitch that are
// multiples of `alignment`; `bytes` learns the size of its buffer, counted
// in 64 bits: a frame of sides up to 65536 can need more than an int holds,
// and then the offsets in the layout mean nothing.
FrameLayout layoutOf(const VideoInfo& vi, const std::optional<PixelFormat>& format, int alignment,
                     int64_t& bytes) {
  FrameLayout layout;
  PlaneLayout& y = layout.planes[0];
  layout.sampleBytes = format ? format->bytesPerSample() : 1;
  y.rowBytes = format ? vi.width * layout.sampleBytes : vi.RowSize();
  y.height = vi.height;
  y.pitch = int(roundUp(y.rowBytes, alignment));
  bytes = int64_t(y.pitch) * vi.height;
  if (!format || !format->hasChroma()) return layout;
  PlaneLayout u;
  u.rowBytes = format->planeWidth(1, vi.width) * layout.sampleBytes;
  u.height = format->planeHeight(1, vi.height);
  // The version-2 interface's own accessors take U and V rows for half
  // the luma row: the pitch holds that much (more than a 4:1:1 row), so
  // that a filter believing them reads nothing outside the buffer.
  u.pitch = int(roundUp(std::max(u.rowBytes, y.rowBytes / 2), alignment));
  // Chroma rows of no bytes have no pitch: the frame has Y alone.
  if (!u.pitch) return layout;
  const int64_t uOffset = roundUp(bytes, alignment);
  const int64_t vOffset = roundUp(uOffset + int64_t(u.pitch) * u.height, alignment);
  bytes = vOffset + int64_t(u.pitch) * u.height;
  if (bytes > INT_MAX) return layout;
  u.offset = int(uOffset);
  PlaneLayout v = u;
  v.offset = int(vOffset);
  layout.planeCount = format->planeCount();
  layout.planes[1] = u;
  layout.planes[2] = v;
  return layout;
}

}  // namespace

Environment::Environment() : cpuFlags(kDefaultCpuFlags | wideCpuFlagsOfProcessor()) {}

Environment::~Environment() {
  for (auto it = atExit.rbegin(); it != atExit.rend(); ++it) it->first(it->second, this);
  // Values may hold clips whose code lives in a plugin: drop them first.
  variables.clear();
  table.clear();
  plugins.clear();
}

int Environment::GetCPUFlags() { return cpuFlags; }

char* Environment::SaveString(const char* s, int length) {
  const std::lock_guard<std::mutex> lock(stringsMutex);
  savedStrings.emplace_back(length < 0 ? std::string(s) : std::string(s, size_t(length)));
  return savedStrings.back().data();
}

char* Environment::Sprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char* text = VSprintf(fmt, args);
  va_end(args);
  return text;
}

char* Environment::VSprintf(const char* fmt, va_list val) {
  const std::string text = format(fmt, val);
  return SaveString(text.c_str(), int(text.size()));
}

void Environment::ThrowError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = format(fmt, args);
  va_end(args);
  throw ScriptError(message);
}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                              void* user_data) {
  table.push_back(RegisteredFunction{name, params, apply, nullptr, user_data});
}

void Environment::addCFunction(const char* name, const char* params, AVS_ApplyFunc apply,
                               void* userData) {
  table.push_back(RegisteredFunction{name, params, nullptr, apply, userData});
}

bool Environment::FunctionExists(const char* name) { return findFunction(name) != nullptr; }

const RegisteredFunction* Environment::findFunction(const std::string& name) const {
  const std::string wanted = lowerCase(name);
  // The latest registration of a name wins, as when a script loads a plugin twice.
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (lowerCase(it->name) == wanted) return &*it;
  }
  return nullptr;
}

bool Environment::argumentsMatch(const std::string& params, const std::vector<AVSValue>& args) {
  return matchFrom(positionalItems(params), 0, args, 0);
}

AVSValue Environment::call(const std::string& name, const std::vector<AVSValue>& args) {
  const RegisteredFunction* function = findFunction(name);
  if (!function) throw ScriptError("there is no function named \"" + name + "\"");
  if (!argumentsMatch(function->params, args)) {
    throw ScriptError("invalid arguments to function \"" + function->name + "\"");
  }
  // Optional parameters left out are passed as undefined values, when every
  // parameter takes one argument.
  std::vector<AVSValue> padded = args;
  const std::vector<ParamItem> items = positionalItems(function->params);
  if (std::all_of(items.begin(), items.end(),
                  [](const ParamItem& item) { return item.repeat == 0 || item.repeat == '?'; })) {
    padded.resize(std::max(padded.size(), items.size()));
  }
  if (function->applyC) return callCFunction(*this, *function, padded);
  // The array value points at the elements without owning them.
  const AVSValue packed(padded.data(), int(padded.size()));
  return function->apply(packed, function->userData, this);
}

AVSValue Environment::Invoke(const char* name, const AVSValue args, const char** arg_names) {
  if (!findFunction(name)) throw IScriptEnvironment::NotFound();
  std::vector<AVSValue> list;
  if (args.IsArray()) {
    for (int i = 0; i < args.ArraySize(); ++i) {
      if (arg_names && arg_names[i]) throw ScriptError("named arguments are not supported");
      list.push_back(args[i]);
    }
  } else if (args.Defined()) {
    list.push_back(args);
  }
  return call(name, list);
}

AVSValue Environment::GetVar(const char* name) {
  const auto it = variables.find(lowerCase(name));
  if (it == variables.end()) throw IScriptEnvironment::NotFound();
  return it->second;
}

bool Environment::SetVar(const char* name, const AVSValue& val) {
  const bool created = variables.find(lowerCase(name)) == variables.end();
  variables[lowerCase(name)] = val;
  return created;
}

bool Environment::SetGlobalVar(const char* name, const AVSValue& val) { return SetVar(name, val); }

void Environment::PushContext(int) {}
void Environment::PopContext() {}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
  return newFrame(vi, align, frameFill);
}

PVideoFrame Environment::newFrameToOverwrite(const VideoInfo& vi) {
  return newFrame(vi, FRAME_ALIGN, FrameFill{});
}

PVideoFrame Environment::newFrame(const VideoInfo& vi, int align, const FrameFill& fill) {
  hostCall("NewVideoFrame");
  if (vi.width < 0 || vi.height < 0 || vi.width > (1 << 16) || vi.height > (1 << 16)) {
    ThrowError("NewVideoFrame: unsupported frame size %dx%d", vi.width, vi.height);
  }
  // Other types that pass the version-2 interface's YV12 test are laid
  // out as its frames are, 8-bit 4:2:0.
  std::optional<PixelFormat> format = formatOf(vi.pixel_type);
  if (!format && vi.IsYV12()) format = PixelFormat{};
  int64_t bytes = 0;
  const FrameLayout layout = layoutOf(vi, format, std::max(align, int(FRAME_ALIGN)), bytes);
  if (bytes > INT_MAX) {
    ThrowError("NewVideoFrame: unsupported frame size %dx%d", vi.width, vi.height);
  }
  PVideoFrame result = pool.newFrame(layout, int(bytes));
  const int bits = format ? format->bits : 8;
  BYTE* data = result->vfb->data;
  const PlaneLayout& y = layout.planes[0];
  if (fill.luma) fillSamples(data, size_t(y.pitch) * size_t(y.height), *fill.luma, bits);
  if (fill.chroma && layout.planeCount > 1) {
    const int chromaStart = layout.planes[1].offset;
    fillSamples(data + chromaStart, size_t(bytes - chromaStart), *fill.chroma, bits);
  }
  return result;
}

bool Environment::MakeWritable(PVideoFrame* pvf) {
  if ((*pvf)->IsWritable()) return false;
  *pvf = pool.copyOf(frameOf(*pvf));
  return true;
}

void Environment::BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
                         int height) {
  for (int y = 0; y < height; ++y) {
    std::memcpy(dstp + ptrdiff_t(y) * dst_pitch, srcp + ptrdiff_t(y) * src_pitch, size_t(row_size));
  }
}

void Environment::AtExit(ShutdownFunc function, void* user_data) {
  atExit.emplace_back(function, user_data);
}

void Environment::CheckVersion(int version) {
  if (version > AVISYNTH_INTERFACE_VERSION) {
    ThrowError("Plugin was designed for a later version of the host (%d)", version);
  }
}

PVideoFrame Environment::Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                                  int new_height) {
  return SubframePlanar(src, rel_offset, new_pitch, new_row_size, new_height, 0, 0, 0);
}

// As the version-2 interface has it: chroma rows half the new row size and
// half the new height.
PVideoFrame Environment::SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                        int new_row_size, int new_height, int rel_offsetU,
                                        int rel_offsetV, int new_pitchUV) {
  const Frame& source = frameOf(src);
  FrameLayout layout;
  layout.sampleBytes = source.sampleBytes();
  layout.planes[0] = {source.offset + rel_offset, new_pitch, new_row_size, new_height};
  if (new_pitchUV) {
    layout.planeCount = 3;
    layout.planes[1] = {source.offsetU + rel_offsetU, new_pitchUV, new_row_size >> 1,
                        new_height >> 1};
    layout.planes[2] = {source.offsetV + rel_offsetV, new_pitchUV, new_row_size >> 1,
                        new_height >> 1};
  }
  return pool.sharing(source, layout);
}

int Environment::SetMemoryMax(int mem) { return mem; }
int Environment::SetWorkingDir(const char*) { return -1; }
void* Environment::ManageCache(int, void*) { return nullptr; }
bool Environment::PlanarChromaAlignment(PlanarChromaAlignmentMode) { return true; }

std::string Environment::loadPlugin(const std::string& path, PluginEntry entry) {
  auto library = std::make_unique<PluginLibrary>(path, entry);
  PluginLibrary& loaded = *library;
  plugins.push_back(std::move(library));
  return loaded.initialise(*this);
}

void Environment::hostCall(const char*) {}

}  // namespace quorvant::embedded
