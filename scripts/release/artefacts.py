#!/usr/bin/env python3
"""Makes the release's artefacts from staged builds (scripts/release.sh):

    artefacts.py --source SRC --stage STAGE --out OUT --version V --epoch E --platforms LIST

STAGE holds windows/{x86,x64}/Quorvant.dll and linux-<arch>/ (an installed
tree) for the platforms in LIST. Every archive is the same bytes for the
same inputs: entries in name order, every time stamp E (the commit's), fixed
modes and owners, no build path or host name."""
import argparse
import base64
import gzip
import hashlib
import io
import json
import os
import re
import sys
import tarfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linux_library  # noqa: E402

DISTRIBUTION = "vapoursynth_quorvant"  # the wheels' name, as it stands in file names
DOWNLOAD_PLACEHOLDER = "https://RELEASE-DOWNLOAD-ADDRESS"  # to be replaced where published


def source_constant(source, path, name):
    """A string constant of the sources, so that it is written once."""
    with open(os.path.join(source, path), encoding="utf-8") as file:
        found = re.search(name + r'\[\] = "([^"]*)"', file.read())
    if not found:
        raise ValueError(f"{path} defines no {name}")
    return found.group(1)


class Release:
    def __init__(self, arguments):
        self.source = arguments.source
        self.stage = arguments.stage
        self.out = arguments.out
        self.version = arguments.version
        self.epoch = arguments.epoch
        self.platforms = arguments.platforms.split(",")
        entry = "hosts/vapoursynth/entry.cpp"
        self.identifier = source_constant(self.source, entry, "kIdentifier")
        self.namespace = source_constant(self.source, entry, "kNamespace")
        self.description = source_constant(self.source, "filters/function_table.h",
                                           "kPluginDescription")
        # Zip stores local time fields; the commit's time in UTC, from 1980 on.
        self.zip_time = time.gmtime(max(self.epoch, 315532800))[:6]

    def documents(self):
        """(path in the archive, file) of the documents every archive carries."""
        names = ["README.md", "CHANGELOG.md", "docs/functions.md"]
        images = os.path.join(self.source, "docs", "images")
        names += ["docs/images/" + name for name in sorted(os.listdir(images))]
        return [(name, os.path.join(self.source, name)) for name in names]

    def write_zip(self, name, entries, last=()):
        """entries: (path in the archive, bytes), written in path order, then
        those of `last` in their own order."""
        with zipfile.ZipFile(os.path.join(self.out, name), "w") as archive:
            for path, data in sorted(entries) + list(last):
                info = zipfile.ZipInfo(path, date_time=self.zip_time)
                info.create_system = 3  # Unix, so that the mode below is read
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)
        return name

    def windows_zip(self):
        entries = [(f"{arch}/Quorvant.dll", read(os.path.join(self.stage, "windows", arch,
                                                              "Quorvant.dll")))
                   for arch in ("x86", "x64")]
        entries += [(path, read(file)) for path, file in self.documents()]
        return self.write_zip(f"quorvant-{self.version}-windows.zip", entries)

    def linux_tarball(self, arch):
        """The installed tree, to be extracted into a prefix."""
        tree = os.path.join(self.stage, f"linux-{arch}")
        name = f"quorvant-{self.version}-linux-{arch}.tar.gz"
        members = []
        for folder, folders, files in os.walk(tree):
            folders.sort()
            for entry in sorted(folders + files):
                members.append(os.path.relpath(os.path.join(folder, entry), tree))
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
            for member in sorted(members):
                path = os.path.join(tree, member)
                info = tarfile.TarInfo(member)
                info.mtime = self.epoch
                info.uid = info.gid = 0
                info.uname = info.gname = "root"
                if os.path.islink(path):
                    info.type = tarfile.SYMTYPE
                    info.linkname = os.readlink(path)
                    info.mode = 0o777
                    archive.addfile(info)
                elif os.path.isdir(path):
                    info.type = tarfile.DIRTYPE
                    info.mode = 0o755
                    archive.addfile(info)
                else:
                    data = read(path)
                    info.size = len(data)
                    info.mode = 0o755 if os.access(path, os.X_OK) else 0o644
                    archive.addfile(info, io.BytesIO(data))
        with open(os.path.join(self.out, name), "wb") as file:
            with gzip.GzipFile(filename="", mode="wb", fileobj=file, mtime=self.epoch,
                               compresslevel=9) as compressed:
                compressed.write(buffer.getvalue())
        return name

    def wheel(self, platform_tag, library_name, library, system):
        """A VapourSynth plugin wheel: the library in vapoursynth/plugins/,
        which VapourSynth searches by itself, and the wheel's own records."""
        name = f"{DISTRIBUTION}-{self.version}-py3-none-{platform_tag}.whl"
        info = f"{DISTRIBUTION}-{self.version}.dist-info"
        metadata = "\n".join([
            "Metadata-Version: 2.1",
            f"Name: {DISTRIBUTION.replace('_', '-')}",
            f"Version: {self.version}",
            f"Summary: {self.description}, for VapourSynth",
            "Keywords: vapoursynth,plugin,video",
            "Classifier: Environment :: Plugins",
            f"Classifier: Operating System :: {system}",
            "Classifier: Programming Language :: C++",
            "Classifier: Topic :: Multimedia :: Video",
            "Requires-Python: >=3",
            "Requires-Dist: VapourSynth>=55",
            "Description-Content-Type: text/markdown",
            "",
            f"Quorvant {self.version} for VapourSynth (API 4, R55 and later): per-sample",
            "operations on the planes of integer GRAY and YUV clips of 8 to 16 bits,",
            f"as `core.{self.namespace}.<Function>`.",
            "",
            "The wheel puts the library in `vapoursynth/plugins/`, where VapourSynth R74",
            "and later load it by themselves.",
            ""])
        wheel = "\n".join(["Wheel-Version: 1.0", "Generator: quorvant scripts/release.sh",
                           "Root-Is-Purelib: false", f"Tag: py3-none-{platform_tag}", ""])
        entries = [(f"vapoursynth/plugins/{library_name}", read(library)),
                   (f"{info}/METADATA", metadata.encode()),
                   (f"{info}/WHEEL", wheel.encode())]
        record = "".join(f"{path},sha256={record_hash(data)},{len(data)}\n"
                         for path, data in entries) + f"{info}/RECORD,,\n"
        # RECORD last, as wheel tools write it; the rest in path order.
        return self.write_zip(name, entries, last=[(f"{info}/RECORD", record.encode())])

    def manager_definitions(self, windows_zip):
        """vsrepo's and avsrepo's package definitions: the Windows zip, and
        where each DLL stands in it with its sha256."""
        published = time.strftime("%Y-%m-%d", time.gmtime(self.epoch))

        def dll_sha256(arch):
            dll = os.path.join(self.stage, "windows", arch, "Quorvant.dll")
            return hashlib.sha256(read(dll)).hexdigest()

        def platform(arch):
            return {"url": f"{DOWNLOAD_PLACEHOLDER}/{windows_zip}",
                    "files": {"Quorvant.dll": [f"{arch}/Quorvant.dll", dll_sha256(arch)]}}

        def definition(kind, platforms):
            return {"name": "Quorvant", "type": kind, "category": "Other",
                    "description": self.description, "identifier": self.identifier,
                    "namespace": self.namespace,
                    "releases": [dict({"version": self.version, "published": published},
                                      **{name: platform(arch) for name, arch in platforms})]}

        vsrepo = definition("VSPlugin", [("win64", "x64")])
        avsrepo = definition("Plugin", [("win32", "x86"), ("win64", "x64")])
        names = []
        for tool, definition in (("vsrepo", vsrepo), ("avsrepo", avsrepo)):
            name = f"quorvant-{self.version}-{tool}.json"
            with open(os.path.join(self.out, name), "w", encoding="utf-8") as file:
                json.dump(definition, file, indent=2)
                file.write("\n")
            names.append(name)
        return names

    def make(self):
        made = []
        if "windows" in self.platforms:
            windows_zip = self.windows_zip()
            made.append(windows_zip)
            made.append(self.wheel("win_amd64", "Quorvant.dll",
                                   os.path.join(self.stage, "windows", "x64", "Quorvant.dll"),
                                   "Microsoft :: Windows"))
            made += self.manager_definitions(windows_zip)
        for arch in ("x86_64", "aarch64"):
            if f"linux-{arch}" not in self.platforms:
                continue
            made.append(self.linux_tarball(arch))
            library = os.path.join(self.stage, f"linux-{arch}", "lib", "avisynth",
                                   "libquorvant.so")
            faults = linux_library.faults(library)
            if faults:
                raise ValueError(f"the {arch} library: " + "; ".join(faults))
            made.append(self.wheel(linux_library.platform_tag(library), "libquorvant.so", library,
                                   "POSIX :: Linux"))
        with open(os.path.join(self.out, "SHA256SUMS"), "w", encoding="utf-8") as sums:
            for name in sorted(made):
                sums.write(f"{hashlib.sha256(read(os.path.join(self.out, name))).hexdigest()}"
                           f"  {name}\n")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def record_hash(data):
    return base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--stage", "--out", "--version", "--platforms"):
        parser.add_argument(option, required=True)
    parser.add_argument("--epoch", type=int, required=True)
    Release(parser.parse_args()).make()


if __name__ == "__main__":
    try:
        main()
    except (OSError, ValueError, KeyError) as error:
        print(f"artefacts.py: {error}", file=sys.stderr)
        sys.exit(1)
