/* Preloaded into 32-bit programs that run under qemu's user-mode emulation.
 * qemu reserves the whole emulated address space up front, so every mmap
 * with MAP_FIXED_NOREPLACE fails there, and 32-bit Wine stops at once
 * ("failed to map the shared user data"). Here such a request is passed on
 * as a plain address hint; when the mapping lands elsewhere it is undone and
 * the call fails with EEXIST, which is what the flag promises. Every other
 * request is passed on unchanged.
 *
 * Freestanding: the two libc functions used (syscall, __errno_location) are
 * bound at run time from the process's own libc. */
typedef __SIZE_TYPE__ size_t;

extern long syscall(long number, ...);
extern int* __errno_location(void);

#define MAP_FIXED_NOREPLACE 0x100000
#define SYSCALL_MUNMAP 91
#define SYSCALL_MMAP2 192 /* offset in 4096-byte pages */
#define PAGE_SIZE 4096
#define EEXIST 17
#define EINVAL 22
#define MAP_FAILED ((void*)-1)

__attribute__((visibility("default"))) void* mmap64(void* address, size_t length, int protection,
                                                    int flags, int fd, long long offset) {
  if (offset < 0 || (offset & (PAGE_SIZE - 1)) != 0) {
    *__errno_location() = EINVAL;
    return MAP_FAILED;
  }
  const int noReplace = (flags & MAP_FIXED_NOREPLACE) != 0;
  const long result = syscall(SYSCALL_MMAP2, address, length, protection,
                              flags & ~MAP_FIXED_NOREPLACE, fd, (long)(offset / PAGE_SIZE));
  if (result == -1) return MAP_FAILED;
  void* mapped = (void*)result;
  if (noReplace && mapped != address) {
    syscall(SYSCALL_MUNMAP, mapped, length);
    *__errno_location() = EEXIST;
    return MAP_FAILED;
  }
  return mapped;
}

__attribute__((visibility("default"))) void* mmap(void* address, size_t length, int protection,
                                                  int flags, int fd, long offset) {
  return mmap64(address, length, protection, flags, fd, offset);
}
