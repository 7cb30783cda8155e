/*
 * Calls each plugin function the host uses (entry, creator, get_frame, set_cache_hints,
 * free_filter) and reports in `popped` whether the callee removed its own arguments. On 32-bit x86
 * Windows, each wrapper packs its arguments into 32-bit words and goes through a naked thunk. The
 * thunk saves the stack pointer before pushing, compares it after the call and restores it, so a
 * callee of another convention is detected without corrupting the caller's stack. Elsewhere each
 * wrapper calls the function directly.
 */
#include "conformance/avisynth_c/plugin_calls.h"

#include "base/c_runtime.h"

namespace quorvant::test::avsc {

#if defined(_WIN32) && defined(__i386__)
namespace {

// Pushes `count` argument words (the first one last, so that it lies
// lowest), calls `function` and answers EDX:EAX. `*popped` is 1 when the
// stack pointer after the call is back where it was before the words were
// pushed, as after a function that removes its own arguments; it is put
// back there either way.
__attribute__((naked))
uint64_t __cdecl callPoppingArguments(const void* function, const uint32_t* words, int count,
                                      int* popped) {
  // ESI keeps the pre-push stack pointer. The loop pushes words[count-1] first and words[0] last;
  // with count 2 it pushes words[1] and then words[0], so words[0] lies lowest, where the first
  // argument goes. After the call, only ECX and EDI are touched, so the result in EDX:EAX
  // survives. ESI and EDI are saved and restored around the body.
  asm volatile(
      "pushl %ebp\n"
      "movl %esp, %ebp\n"
      "pushl %esi\n"
      "pushl %edi\n"
      "movl 8(%ebp), %eax\n"
      "movl 12(%ebp), %edx\n"
      "movl 16(%ebp), %ecx\n"
      "movl %esp, %esi\n"
      "1:\n"
      "testl %ecx, %ecx\n"
      "jz 2f\n"
      "pushl -4(%edx,%ecx,4)\n"
      "decl %ecx\n"
      "jmp 1b\n"
      "2:\n"
      "calll *%eax\n"
      "xorl %ecx, %ecx\n"
      "cmpl %esp, %esi\n"
      "sete %cl\n"
      "movl 20(%ebp), %edi\n"
      "movl %ecx, (%edi)\n"
      "movl %esi, %esp\n"
      "popl %edi\n"
      "popl %esi\n"
      "popl %ebp\n"
      "retl\n");
}

uint32_t word(const void* pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }
uint32_t word(int value) { return uint32_t(value); }

// `count` is deduced from the array's length, so the number of words pushed always matches the
// initializer.
template <class Function, int count>
uint64_t call(Function function, const uint32_t (&words)[count], bool& popped) {
  int poppedWord = 0;
  const uint64_t result =
      callPoppingArguments(reinterpret_cast<const void*>(function), words, count, &poppedWord);
  popped = poppedWord != 0;
  return result;
}

// A 32-bit pointer comes back in EAX, the low half of the result; the EDX half is dropped.
template <class Pointer>
Pointer pointerIn(uint64_t result) {
  return reinterpret_cast<Pointer>(uintptr_t(uint32_t(result)));
}

}  // namespace

const char* callEntry(AVS_PluginInitFunc entry, AVS_ScriptEnvironment* env, bool& popped) {
  const uint32_t words[] = {word(env)};
  return pointerIn<const char*>(call(entry, words, popped));
}

// The value is two words on the stack and comes back in EDX:EAX.
AVS_Value callCreator(AVS_ApplyFunc apply, AVS_ScriptEnvironment* env, const AVS_Value& args,
                      void* userData, bool& popped) {
  static_assert(sizeof(AVS_Value) == 8, "two words");
  uint32_t value[2];
  // Copying the bytes puts the value's first four bytes in value[0] and the rest in value[1], the
  // order the struct itself would have on the stack.
  memcpy(value, &args, sizeof value);
  const uint32_t words[] = {word(env), value[0], value[1], word(userData)};
  const uint64_t result = call(apply, words, popped);
  AVS_Value answer;
  memcpy(&answer, &result, sizeof answer);
  return answer;
}

AVS_VideoFrame* callGetFrame(AVS_GetFrameFunc getFrame, AVS_FilterInfo* fi, int n, bool& popped) {
  const uint32_t words[] = {word(fi), word(n)};
  return pointerIn<AVS_VideoFrame*>(call(getFrame, words, popped));
}

int callSetCacheHints(AVS_SetCacheHintsFunc setCacheHints, AVS_FilterInfo* fi, int hints, int range,
                      bool& popped) {
  const uint32_t words[] = {word(fi), word(hints), word(range)};
  // The int answer is EAX, the low word.
  return int(uint32_t(call(setCacheHints, words, popped)));
}

void callFreeFilter(AVS_FreeFilterFunc freeFilter, AVS_FilterInfo* fi, bool& popped) {
  const uint32_t words[] = {word(fi)};
  call(freeFilter, words, popped);
}

#else

const char* callEntry(AVS_PluginInitFunc entry, AVS_ScriptEnvironment* env, bool& popped) {
  // With no thunk there is nothing to compare, so each wrapper reports the arguments as popped.
  popped = true;
  return entry(env);
}

AVS_Value callCreator(AVS_ApplyFunc apply, AVS_ScriptEnvironment* env, const AVS_Value& args,
                      void* userData, bool& popped) {
  popped = true;
  return apply(env, args, userData);
}

AVS_VideoFrame* callGetFrame(AVS_GetFrameFunc getFrame, AVS_FilterInfo* fi, int n, bool& popped) {
  popped = true;
  return getFrame(fi, n);
}

int callSetCacheHints(AVS_SetCacheHintsFunc setCacheHints, AVS_FilterInfo* fi, int hints, int range,
                      bool& popped) {
  popped = true;
  return setCacheHints(fi, hints, range);
}

void callFreeFilter(AVS_FreeFilterFunc freeFilter, AVS_FilterInfo* fi, bool& popped) {
  popped = true;
  freeFilter(fi);
}

#endif

}  // namespace quorvant::test::avsc
