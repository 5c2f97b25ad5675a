#!/usr/bin/env python3
"""Checks that every package in a release folder shows the version of CMakeLists.txt.

    check_versions.py SOURCE_DIR DIST_DIR

The file names, the .deb's control and changelog, the AppStream release of
the .deb and the .tar.gz, the Windows program's version resource and
read-me, the web page, and SHA256SUMS over the four. Prints each thing that
is wrong and exits 1 if any is.
"""
import gzip
import io
import os
import re
import struct
import subprocess
import sys
import tarfile
import zipfile

problems = []


def expect(what, found, wanted):
    if found != wanted:
        problems.append(f"{what}: {found!r}, not {wanted!r}")


def project_version(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"^project\(vardomine VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b", cmake.read(), re.M)
    if not match:
        sys.exit("check_versions: no project(vardomine VERSION ...) line in CMakeLists.txt")
    return match.group(1)


def first(pattern, text, what):
    match = re.search(pattern, text, re.M)
    if not match:
        problems.append(f"{what}: nothing matches {pattern!r}")
        return None
    return match.group(1)


def check_linux_docs(where, read_member, version):
    """The changelog's newest entry, the AppStream file's newest release, the man page."""
    def read(name):
        try:
            return read_member(name)
        except KeyError:
            problems.append(f"{where}: no {name}")
            return gzip.compress(b"") if name.endswith(".gz") else b""
    changelog = gzip.decompress(read("usr/share/doc/vardomine/changelog.gz")).decode()
    expect(f"{where}: changelog's newest entry", first(r"^vardomine \(([^)]*)\)", changelog, where), version)
    metainfo = read("usr/share/metainfo/io.github.vardomine.vardomine.metainfo.xml").decode()
    expect(f"{where}: AppStream's newest release", first(r'<release version="([^"]*)"', metainfo, where), version)
    man = gzip.decompress(read("usr/share/man/man6/vardomine.6.gz")).decode()
    expect(f"{where}: man page", first(r'^\.TH VARDOMINE 6 "[^"]*" "VARDOMINE ([^"]*)"', man, where), version)


def check_deb(path, version):
    control = subprocess.run(["dpkg-deb", "-f", path, "Version"], capture_output=True, text=True, check=True)
    expect("deb: control's Version", control.stdout.strip(), version)
    files = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(files)) as tar:
        check_linux_docs("deb", lambda name: tar.extractfile("./" + name).read(), version)


def check_tar_gz(path, version):
    top = f"vardomine-{version}-linux-x86_64"
    with tarfile.open(path) as tar:
        tops = {name.split("/")[0] for name in tar.getnames()}
        expect("tar.gz: top folder", sorted(tops), [top])
        check_linux_docs("tar.gz", lambda name: tar.extractfile(f"{top}/{name}").read(), version)


def utf16_value(exe, key):
    """A StringFileInfo value: the key in UTF-16, padded to 32 bits, then the value."""
    needle = (key + "\0").encode("utf-16-le")
    at = exe.find(needle)
    if at < 0:
        return None
    at += len(needle)
    at += -at % 4
    end = at
    while exe[end:end + 2] != b"\0\0":
        end += 2
    return exe[at:end].decode("utf-16-le")


def check_windows_zip(path, version):
    top = f"vardomine-{version}-windows-x86_64"
    with zipfile.ZipFile(path) as zip_file:
        tops = {name.split("/")[0] for name in zip_file.namelist()}
        expect("windows zip: top folder", sorted(tops), [top])
        exe = zip_file.read(f"{top}/vardomine.exe")
        readme = zip_file.read(f"{top}/README-windows.txt").decode()
    # VS_FIXEDFILEINFO: its signature, its own version, then the file's and the product's.
    at = exe.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        problems.append("windows zip: vardomine.exe has no version resource")
    else:
        _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", exe, at)
        for what, ms, ls in (("FILEVERSION", file_ms, file_ls), ("PRODUCTVERSION", product_ms, product_ls)):
            found = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
            expect(f"windows zip: vardomine.exe's {what}", found, version + ".0")
    for key in ("FileVersion", "ProductVersion"):
        expect(f"windows zip: vardomine.exe's {key} string", utf16_value(exe, key), version)
    expect("windows zip: README-windows.txt", first(r"^Version ([^:]*):", readme, "README-windows.txt"), version)


def check_web_zip(path, version):
    with zipfile.ZipFile(path) as zip_file:
        page = zip_file.read("index.html").decode()
        worker = zip_file.read("service-worker.js").decode()
    expect("web zip: index.html", first(r'<small id="version">([^<]*)</small>', page, "index.html"), version)
    # The offline cache is named by the version and the files' hash.
    expect("web zip: service-worker.js's build",
           first(r"const build = '(.*)-[0-9a-f]{16}';", worker, "service-worker.js"), version)


def check_sums(dist, names):
    try:
        with open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8") as sums:
            listed = [line.partition("  ")[2] for line in sums.read().splitlines()]
    except OSError as error:
        problems.append(f"SHA256SUMS: {error}")
        return
    expect("SHA256SUMS: the files it lists", sorted(listed), sorted(names))
    checked = subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append(f"SHA256SUMS: {(checked.stdout + checked.stderr).strip()}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source_dir, dist = sys.argv[1:]
    version = project_version(source_dir)
    checks = {
        f"vardomine_{version}_amd64.deb": check_deb,
        f"vardomine-{version}-linux-x86_64.tar.gz": check_tar_gz,
        f"vardomine-{version}-windows-x86_64.zip": check_windows_zip,
        f"vardomine-{version}-web.zip": check_web_zip,
    }
    expect(f"{dist}: its files", sorted(os.listdir(dist)), sorted(list(checks) + ["SHA256SUMS"]))
    for name, check in checks.items():
        path = os.path.join(dist, name)
        if os.path.exists(path):
            check(path, version)
    check_sums(dist, list(checks))
    for problem in problems:
        print(f"check_versions: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"check_versions: every package in {dist} is version {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
