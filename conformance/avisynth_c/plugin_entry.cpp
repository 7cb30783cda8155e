/*
 * Finds a plugin's entry in a loaded library. It tries each entry kind in the host's order and,
 * for each kind, every spelling this platform may export, and returns the first symbol the library
 * has. The result holds the name (truncated to fit the fixed buffer), the address and whether it
 * is a C-interface entry; when nothing matches, the zeroed record comes back unchanged.
 */
#include "conformance/avisynth_c/plugin_entry.h"

#include "conformance/library_loader.h"
#include "conformance/report.h"

namespace quorvant::test::avsc {
namespace {

struct EntryKind {
  const char* name;
  int argumentBytes;  // what __stdcall decorates the name with on 32-bit Windows
  bool cInterface;
};

// The first kind with any exported spelling wins, so a library exporting both AvisynthPluginInit3
// and avisynth_c_plugin_init is taken as a C++ plugin.
constexpr EntryKind kSearchOrder[] = {
    {"AvisynthPluginInit3", 8, false},
    {"avisynth_c_plugin_init2", 4, true},
    {"avisynth_c_plugin_init", 4, true},
    {"AvisynthPluginInit2", 4, false},
};

enum class Spelling { plain, decorated, decoratedWithoutUnderscore };

#if defined(_WIN32) && !defined(_WIN64)
constexpr Spelling kSpellings[] = {Spelling::decorated, Spelling::decoratedWithoutUnderscore,
                                   Spelling::plain};
#elif defined(_WIN32)
constexpr Spelling kSpellings[] = {Spelling::plain, Spelling::decorated};
#else
constexpr Spelling kSpellings[] = {Spelling::plain};
#endif

Text spelled(const EntryKind& kind, Spelling spelling) {
  switch (spelling) {
    case Spelling::plain:
      return Text() << kind.name;
    case Spelling::decorated:
      // For avisynth_c_plugin_init2 this gives _avisynth_c_plugin_init2@4.
      return Text() << "_" << kind.name << "@" << kind.argumentBytes;
    case Spelling::decoratedWithoutUnderscore:
      return Text() << kind.name << "@" << kind.argumentBytes;
  }
  return Text();
}

}  // namespace

#if defined(_WIN32) && !defined(_WIN64)
const char kCEntryName[] = "_avisynth_c_plugin_init@4";
#else
const char kCEntryName[] = "avisynth_c_plugin_init";
#endif

PluginEntry findPluginEntry(void* library) {
  PluginEntry entry = {{0}, nullptr, false};
  for (const EntryKind& kind : kSearchOrder) {
    for (Spelling spelling : kSpellings) {
      const Text name = spelled(kind, spelling);
      void* address = librarySymbol(library, name.c_str());
      if (!address) continue;
      int i = 0;
      // At most sizeof name − 1 characters are copied, leaving room for the terminator; with 40
      // bytes a longer name keeps its first 39.
      for (const char* c = name.c_str(); *c && i + 1 < int(sizeof entry.name); ++c) {
        entry.name[i++] = *c;
      }
      entry.name[i] = '\0';
      entry.address = address;
      entry.cInterface = kind.cInterface;
      return entry;
    }
  }
  return entry;
}

}  // namespace quorvant::test::avsc
