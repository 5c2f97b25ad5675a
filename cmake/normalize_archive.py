#!/usr/bin/env python3
"""Rewrites .tar.gz and .zip archives so that the same files give the same bytes.

Members sorted by name, owned by root (0:0), every time stamp the source
date, modes 755 (folders and programs) or 644, and a gzip header with no file
name and no time. The source date is $SOURCE_DATE_EPOCH, else the last
commit's time in --source-dir, else the newest member's time.

    normalize_archive.py [--source-dir DIR] ARCHIVE...
"""
import argparse
import gzip
import io
import os
import subprocess
import sys
import tarfile
import time
import zipfile


def source_date(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if source_dir:
        try:
            out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                                 capture_output=True, text=True, check=True).stdout.strip()
            return int(out)
        except (OSError, subprocess.CalledProcessError, ValueError):
            pass
    return None


def mode_of(is_dir, mode):
    return 0o755 if is_dir or mode & 0o111 else 0o644


def normalize_tar_gz(path, epoch):
    with tarfile.open(path, "r:gz") as old:
        members = [(m, old.extractfile(m).read() if m.isfile() else None) for m in old.getmembers()]
    if epoch is None:
        epoch = max(int(m.mtime) for m, _ in members)
    members.sort(key=lambda pair: pair[0].name)
    tar_bytes = io.BytesIO()
    with tarfile.open(fileobj=tar_bytes, mode="w", format=tarfile.GNU_FORMAT) as new:
        for member, data in members:
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.mtime = epoch
            if not member.issym():
                member.mode = mode_of(member.isdir(), member.mode)
            new.addfile(member, io.BytesIO(data) if data is not None else None)
    with open(path + ".tmp", "wb") as raw:
        # No name and no time in the header.
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed:
            packed.write(tar_bytes.getvalue())
    os.replace(path + ".tmp", path)


def normalize_zip(path, epoch):
    with zipfile.ZipFile(path) as old:
        members = [(info, old.read(info)) for info in old.infolist()]
    if epoch is None:
        epoch = max(int(time.mktime(info.date_time + (0, 0, -1))) for info, _ in members)
    # Zip keeps a date and time with no zone: the source date's, in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    members.sort(key=lambda pair: pair[0].filename)
    with zipfile.ZipFile(path + ".tmp", "w") as new:
        for info, data in members:
            fresh = zipfile.ZipInfo(info.filename, date_time=stamp)
            fresh.create_system = 3  # Unix, so that the modes below count
            is_dir = info.is_dir()
            mode = mode_of(is_dir, info.external_attr >> 16)
            fresh.external_attr = ((0o040000 if is_dir else 0o100000) | mode) << 16 | (0x10 if is_dir else 0)
            fresh.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            new.writestr(fresh, data, compresslevel=9)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir")
    parser.add_argument("archives", nargs="+")
    args = parser.parse_args()
    epoch = source_date(args.source_dir)
    for path in args.archives:
        if path.endswith((".tar.gz", ".tgz")):
            normalize_tar_gz(path, epoch)
        elif path.endswith(".zip"):
            normalize_zip(path, epoch)
        else:
            print(f"normalize_archive: {path}: neither a .tar.gz nor a .zip", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
