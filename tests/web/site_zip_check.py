#!/usr/bin/env python3
"""The web zip holds the whole site, and its service worker names every other
file of the zip by the SHA-256 it has there: a host given the zip plays it
offline too (a file the worker names but the zip lacks would keep the worker
from ever installing).

    site_zip_check.py SITE_FOLDER ZIP"""
import hashlib
import json
import os
import re
import sys
import zipfile


def main():
    site, zip_path = sys.argv[1:]
    problems = []
    with zipfile.ZipFile(zip_path) as archive:
        members = {name: archive.read(name) for name in archive.namelist()}
    if sorted(members) != sorted(os.listdir(site)):
        problems.append(f"the zip holds {sorted(members)}, the site {sorted(os.listdir(site))}")
    worker = members.get("service-worker.js", b"").decode()
    listed = re.search(r"^const files = (\{.*?\});$", worker, re.M | re.S)
    if not listed:
        problems.append("the zip's service-worker.js lists no files")
    else:
        files = json.loads(listed.group(1))
        held = {name: hashlib.sha256(data).hexdigest() for name, data in members.items() if name != "service-worker.js"}
        if files != held:
            problems.append(f"the worker names {files}, the zip holds {held}")
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
