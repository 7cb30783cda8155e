/* A 32-bit x86 Linux program that only exits with status 0: whether it runs
 * tells whether this machine executes 32-bit code (natively or through a
 * registered emulator). Freestanding and static, so that nothing but the
 * kernel's answer decides. */
void _start(void) {
  __asm__ volatile("int $0x80" : : "a"(1), "b"(0)); /* exit(0) */
  for (;;) {
  }
}
