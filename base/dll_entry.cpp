// The Windows DLLs' load notification. Neither the plugin nor the
// conformance suite's host library has anything to set up or tear down when
// loaded, so loading and unloading only report success.
extern "C" int __stdcall quorvantLibraryEntry(void* instance, unsigned long reason,
                                              void* reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return 1;
}
