#!/usr/bin/env python3
"""Reads the version resource of a built DLL back, as Windows shows it under
Properties > Details, and checks it against the project's version:

    check_version_resource.py DLL VERSION

The fixed part (FILEVERSION, PRODUCTVERSION) must be VERSION.0, and the
strings FileVersion and ProductVersion VERSION, ProductName "Quorvant",
OriginalFilename "Quorvant.dll", InternalName "Quorvant", with a
FileDescription. Prints what it read; exits 1 on a difference."""
import struct
import sys

RT_VERSION = 16


def sections(image):
    """The PE sections as (virtual address, virtual size, raw offset)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        size, address, _, raw_offset = struct.unpack_from("<8xIIII", image, table + 40 * i)
        found.append((address, size, raw_offset))
    return pe, found


def at_rva(image, section_list, rva):
    for address, size, raw_offset in section_list:
        if address <= rva < address + size:
            return raw_offset + rva - address
    raise ValueError(f"address {rva:#x} lies in no section")


def version_resource(image):
    pe, section_list = sections(image)
    magic = struct.unpack_from("<H", image, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    resources_rva = struct.unpack_from("<I", image, directories + 8 * 2)[0]
    if not resources_rva:
        raise ValueError("the DLL has no resources")
    root = at_rva(image, section_list, resources_rva)

    def first_entry(table, wanted=None):
        named, numbered = struct.unpack_from("<12xHH", image, table)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, table + 16 + 8 * i)
            if wanted is None or name == wanted:
                return target
        raise ValueError("the DLL has no version resource")

    # Type, then name, then language: each entry points at the next table.
    target = first_entry(root, RT_VERSION)
    for _ in range(2):
        target = first_entry(root + (target & 0x7FFFFFFF))
    data_rva, size = struct.unpack_from("<II", image, root + target)
    start = at_rva(image, section_list, data_rva)
    return image[start:start + size]


def parse_block(data, offset):
    """One VS_VERSIONINFO-style block: (key, value bytes, is text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = data[position:position + value_bytes]
    position = (position + value_bytes + 3) & ~3
    children = []
    while position < end:
        child = parse_block(data, position)
        children.append(child)
        position = (child[4] + 3) & ~3
    return key, value, is_text, children, end


def main():
    dll, version = sys.argv[1], sys.argv[2]
    with open(dll, "rb") as file:
        image = file.read()
    key, fixed, _, children, _ = parse_block(version_resource(image), 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"the version resource starts with {key!r}")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<8xIIII", fixed)
    numbers = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    found = {"FILEVERSION": numbers(file_ms, file_ls),
             "PRODUCTVERSION": numbers(product_ms, product_ls)}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[3]:
                for name, value, _, _, _ in table[3]:
                    found[name] = value.decode("utf-16-le").rstrip("\0")
    expected = {"FILEVERSION": version + ".0", "PRODUCTVERSION": version + ".0",
                "FileVersion": version, "ProductVersion": version,
                "ProductName": "Quorvant", "OriginalFilename": "Quorvant.dll",
                "InternalName": "Quorvant"}
    for name, value in sorted(found.items()):
        print(f"{name}: {value}")
    wrong = [f"{name} is {found.get(name)!r}, not {value!r}"
             for name, value in expected.items() if found.get(name) != value]
    if not found.get("FileDescription"):
        wrong.append("FileDescription is missing")
    for line in wrong:
        print(f"{dll}: {line}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, struct.error) as error:
        print(f"{sys.argv[1]}: {error}", file=sys.stderr)
        sys.exit(1)
