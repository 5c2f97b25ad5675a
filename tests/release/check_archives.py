#!/usr/bin/env python3
"""Checks that each package in a release folder is laid out the same way on any disk.

    check_archives.py SOURCE_DIR DIST_DIR

Two builds on one disk may happen to find their files in the same order and
with the same modes, so comparing them cannot show it; this reads it from
the packages themselves. In each archive (the .deb's data.tar, the .tar.gz,
both zips): members in name order, owned by root, dated by the commit
SOURCE_DIR is at, modes 755 or 644; every gzip header without a name or a
time; the Windows program's PE header without a link time (ld would write
SOURCE_DATE_EPOCH there, the same in two release builds, but a time all
the same). Prints each thing that is wrong and exits 1 if any is.
"""
import io
import os
import subprocess
import sys
import tarfile
import time
import zipfile

problems = []


def check_order(where, names):
    if names != sorted(names):
        first = next(a for a, b in zip(names, sorted(names)) if a != b)
        problems.append(f"{where}: members not in name order (first out of place: {first})")


def check_gzip_header(where, data):
    # RFC 1952: the magic, the method, the flags (FNAME is 8), then MTIME.
    if data[:2] != b"\x1f\x8b":
        problems.append(f"{where}: not gzip")
    elif data[3] & 0x08 or int.from_bytes(data[4:8], "little") != 0:
        problems.append(f"{where}: the gzip header keeps a file name or a time")


def check_tar(where, tar, epoch):
    members = tar.getmembers()
    # A .deb's data.tar lists folders as "./usr/", CPack's .tar.gz as "usr": compare the names bare.
    check_order(where, [member.name.lstrip("./").rstrip("/") for member in members])
    for member in members:
        if (member.uid, member.gid) != (0, 0):
            problems.append(f"{where}: {member.name} owned by {member.uid}:{member.gid}")
        if member.mtime != epoch:
            problems.append(f"{where}: {member.name} dated {member.mtime}, not {epoch}")
        if not member.issym() and member.mode & 0o7777 not in (0o644, 0o755):
            problems.append(f"{where}: {member.name} has mode {member.mode & 0o7777:o}")


def check_pe_time(where, exe):
    """The COFF header's TimeDateStamp, after "PE\\0\\0", the machine and the section count."""
    header = int.from_bytes(exe[0x3C:0x40], "little")
    if exe[header:header + 4] != b"PE\0\0":
        problems.append(f"{where}: not a PE program")
        return
    stamp = int.from_bytes(exe[header + 8:header + 12], "little")
    if stamp != 0:
        problems.append(f"{where}: the PE header keeps a link time ({stamp})")


def check_zip(where, path, epoch):
    stamp = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(path) as zip_file:
        infos = zip_file.infolist()
        for info in infos:
            if info.filename.endswith(".exe"):
                check_pe_time(f"{where}: {info.filename}", zip_file.read(info))
    check_order(where, [info.filename for info in infos])
    for info in infos:
        # Zip keeps even seconds.
        if info.date_time[:5] != stamp[:5] or info.date_time[5] != stamp[5] // 2 * 2:
            problems.append(f"{where}: {info.filename} dated {info.date_time}, not {stamp}")
        mode = (info.external_attr >> 16) & 0o7777
        if mode not in (0o644, 0o755):
            problems.append(f"{where}: {info.filename} has mode {mode:o}")
        if info.extra:
            problems.append(f"{where}: {info.filename} carries extra fields (times, owners)")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source_dir, dist = sys.argv[1:]
    epoch = int(subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                               capture_output=True, text=True, check=True).stdout)
    names = sorted(os.listdir(dist))
    if not names:
        problems.append(f"{dist}: empty")
    for name in names:
        path = os.path.join(dist, name)
        if name.endswith(".deb"):
            data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True).stdout
            with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                check_tar(f"{name} data.tar", tar, epoch)
        elif name.endswith(".tar.gz"):
            with open(path, "rb") as packed:
                check_gzip_header(name, packed.read(10))
            with tarfile.open(path) as tar:
                check_tar(name, tar, epoch)
        elif name.endswith(".zip"):
            check_zip(name, path, epoch)
    for problem in problems[:40]:
        print(f"check_archives: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"check_archives: every archive in {dist} is sorted, owned by root and dated {epoch}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
