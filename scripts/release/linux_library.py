#!/usr/bin/env python3
"""What a built Linux library needs of the system that loads it, read with
readelf (which reads any architecture's ELF files):

    linux_library.py tag LIBRARY     prints its wheel platform tag, manylinux_2_X_<arch>,
                                     X being the newest glibc version it needs
    linux_library.py check LIBRARY   checks that an old Linux system can load it

The check holds the library to what wheels for glibc 2.17 systems may
need: system libraries only, and no symbol version newer than glibc 2.17,
libstdc++ 3.4.19 (C++ ABI 1.3.7) and libgcc_s 4.8.0."""
import re
import subprocess
import sys

ARCHITECTURES = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}
# The oldest glibc that pip's platform tags reach on each architecture.
OLDEST_TAGGED_GLIBC = {"x86_64": (2, 5), "aarch64": (2, 17)}
SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
                    "libgcc_s.so.1", "libstdc++.so.6"}
NEWEST_ALLOWED = {"GLIBC": (2, 17), "GLIBCXX": (3, 4, 19), "CXXABI": (1, 3, 7), "GCC": (4, 8, 0)}


def readelf(*arguments):
    return subprocess.run(["readelf", "--wide", *arguments], check=True, capture_output=True,
                          text=True).stdout


def architecture(library):
    machine = re.search(r"Machine:\s+(.+)", readelf("-h", library)).group(1).strip()
    if machine not in ARCHITECTURES:
        raise ValueError(f"{library}: a library for {machine}, which has no wheel tag here")
    return ARCHITECTURES[machine]


def needed_libraries(library):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", library))


def needed_versions(library):
    """{(family, version tuple)} of the symbol versions the library needs."""
    versions = set()
    for family, numbers in re.findall(r"Name: ([A-Z]+)_([0-9.]+)", readelf("-V", library)):
        versions.add((family, tuple(int(n) for n in numbers.split("."))))
    return versions


def platform_tag(library):
    arch = architecture(library)
    glibc = max([v for family, v in needed_versions(library) if family == "GLIBC"],
                default=(2, 0))
    glibc = max(glibc, OLDEST_TAGGED_GLIBC[arch])
    return f"manylinux_{glibc[0]}_{glibc[1]}_{arch}"


def faults(library):
    found = [f"needs {name}, which is not a system library"
             for name in needed_libraries(library) if name not in SYSTEM_LIBRARIES]
    for family, version in sorted(needed_versions(library)):
        newest = NEWEST_ALLOWED.get(family)
        if newest and version > newest:
            text = ".".join(map(str, version))
            found.append(f"needs {family}_{text}, newer than {family}_{'.'.join(map(str, newest))}")
    return found


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tag", "check"):
        print("usage: linux_library.py tag|check LIBRARY", file=sys.stderr)
        return 2
    library = sys.argv[2]
    if sys.argv[1] == "tag":
        print(platform_tag(library))
        return 0
    found = faults(library)
    for fault in found:
        print(f"{library}: {fault}", file=sys.stderr)
    if not found:
        print(f"{library}: {platform_tag(library)}; needs {', '.join(needed_libraries(library))}")
    return 1 if found else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print(f"linux_library.py: {error}", file=sys.stderr)
        sys.exit(1)
