#!/usr/bin/env python3
"""The archive normaliser (cmake/normalize_archive.py) on small archives made here.

    normalize_archive_test.py NORMALIZER

Each archive is made twice from the same files, in two orders, with two sets
of owners, modes and dates and two gzip headers: once normalised, the two are
the same bytes, their members in name order, owned by root, dated by the
source date ($SOURCE_DATE_EPOCH, else the last commit of --source-dir, else
the newest member) and of mode 755 or 644.
"""
import gzip
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

NORMALIZER = None
EPOCH = 1700000000  # the source date given
COMMIT = 1600000000  # the last commit's time, for --source-dir
NEWEST = 1500000000  # the newest member's time in every archive made here

# name, contents (None: a folder), mode; listed out of name order on purpose.
FILES = [
    ("vardomine/usr/games/vardomine", b"\x7fELF a program", 0o700),
    ("vardomine/README.txt", b"read me\n", 0o600),
    ("vardomine/usr/", None, 0o700),
    ("vardomine/", None, 0o750),
    ("vardomine/usr/games/", None, 0o775),
    ("vardomine/back.png", b"\x89PNG not really", 0o664),
]


def variant(order, date_shift, owner):
    """The files in the given order, each dated from date_shift back from NEWEST."""
    files = [FILES[i] for i in order]
    return [(name, data, mode, NEWEST - date_shift * (i + 1) if i else NEWEST, owner)
            for i, (name, data, mode) in enumerate(files)]


VARIANTS = [variant([0, 1, 2, 3, 4, 5], 60, (1000, "player")),
            variant([5, 3, 4, 2, 1, 0], 3600, (4242, "builder"))]


def make_tar_gz(path, files, header_name, header_time):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data, mode, mtime, (uid, uname) in files:
            info = tarfile.TarInfo(name.rstrip("/"))
            info.mode, info.mtime, info.uid, info.gid, info.uname, info.gname = mode, mtime, uid, uid, uname, uname
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    with open(path, "wb") as out:
        with gzip.GzipFile(filename=header_name, mode="wb", fileobj=out, mtime=header_time) as packed:
            packed.write(raw.getvalue())


def make_zip(path, files):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, mode, mtime, _ in files:
            info = zipfile.ZipInfo(name, date_time=time.localtime(mtime)[:6])
            info.create_system = 3
            info.external_attr = ((0o040000 if data is None else 0o100000) | mode) << 16
            archive.writestr(info, data if data is not None else b"")


def normalize(paths, source_date=None, source_dir=None):
    env = {key: value for key, value in os.environ.items() if key != "SOURCE_DATE_EPOCH"}
    if source_date is not None:
        env["SOURCE_DATE_EPOCH"] = str(source_date)
    command = [sys.executable, NORMALIZER] + (["--source-dir", source_dir] if source_dir else []) + paths
    subprocess.run(command, env=env, check=True)


class Normalizer(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def made_twice(self, kind, source_date=EPOCH, source_dir=None):
        """Both variants as kind ("tar.gz" or "zip"), normalised; their paths."""
        paths = []
        for number, files in enumerate(VARIANTS):
            path = self.path(f"{number}.{kind}")
            if kind == "tar.gz":
                make_tar_gz(path, files, f"built-{number}.tar", 1234567890 + number)
            else:
                make_zip(path, files)
            paths.append(path)
        normalize(paths, source_date, source_dir)
        return paths

    def check_tar_gz(self, path, epoch):
        with open(path, "rb") as f:
            packed = f.read()
        # RFC 1952: the flags byte (FNAME is 8), then the time.
        self.assertEqual(packed[3] & 0x08, 0, "the gzip header keeps a file name")
        self.assertEqual(int.from_bytes(packed[4:8], "little"), 0, "the gzip header keeps a time")
        with tarfile.open(path, "r:gz") as tar:
            members = tar.getmembers()
        names = [m.name for m in members]
        self.assertEqual(names, sorted(names), "members not in name order")
        self.assertEqual(len(names), len(FILES))
        for member in members:
            self.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "root", "root"), member.name)
            self.assertEqual(member.mtime, epoch, member.name)
            self.assertEqual(member.mode, 0o755 if member.isdir() or member.name.endswith("/vardomine") else 0o644,
                             member.name)

    def check_zip(self, path, epoch):
        with zipfile.ZipFile(path) as archive:
            infos = archive.infolist()
        names = [info.filename for info in infos]
        self.assertEqual(names, sorted(names), "members not in name order")
        self.assertEqual(len(names), len(FILES))
        for info in infos:
            self.assertEqual(info.date_time, time.gmtime(epoch)[:6], info.filename)
            program = info.is_dir() or info.filename.endswith("/vardomine")
            self.assertEqual(info.external_attr >> 16 & 0o7777, 0o755 if program else 0o644, info.filename)

    def test_the_same_files_give_the_same_bytes(self):
        for kind, check in (("tar.gz", self.check_tar_gz), ("zip", self.check_zip)):
            with self.subTest(kind):
                first, second = self.made_twice(kind)
                check(first, EPOCH)
                check(second, EPOCH)
                self.assertEqual(self.read(first), self.read(second), "two orders and dates give two archives")

    def test_the_source_date_comes_from_the_environment_then_the_commit_then_the_newest_member(self):
        repo = self.path("repo")
        os.mkdir(repo)
        git_env = dict(os.environ, GIT_AUTHOR_DATE=f"@{COMMIT} +0000", GIT_COMMITTER_DATE=f"@{COMMIT} +0000",
                       GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
                       GIT_COMMITTER_EMAIL="t@example.org")
        for command in (["init", "-q"], ["commit", "-q", "--allow-empty", "-m", "one"]):
            subprocess.run(["git", "-C", repo] + command, env=git_env, check=True)
        cases = [("environment", EPOCH, repo, EPOCH), ("commit", None, repo, COMMIT), ("newest member", None, None, NEWEST)]
        for name, source_date, source_dir, expected in cases:
            for kind, check in (("tar.gz", self.check_tar_gz), ("zip", self.check_zip)):
                with self.subTest(f"{name}, {kind}"):
                    first, _ = self.made_twice(kind, source_date, source_dir)
                    check(first, expected)


if __name__ == "__main__":
    NORMALIZER = sys.argv.pop(1)
    unittest.main(verbosity=2)
