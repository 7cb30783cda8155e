// Opening a library by its path and finding its exports, as a host program
// does: LoadLibrary and GetProcAddress on Windows, dlopen (privately) and
// dlsym elsewhere. For the conformance drivers, which load the plugin (and
// the C interface's driver its host library) this way.
#ifndef QUORVANT_CONFORMANCE_LIBRARY_LOADER_H
#define QUORVANT_CONFORMANCE_LIBRARY_LOADER_H

namespace quorvant::test {

// The library stays loaded for the rest of the program. Null when it cannot
// be loaded; the reason is printed.
void* openLibrary(const char* path);

// The address of the library's export `name`, or null.
void* librarySymbol(void* library, const char* name);

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_LIBRARY_LOADER_H
