#!/usr/bin/env python3
"""Writes the site's service worker from its template: the build's name (the
version and a hash of every other file of the site) and each file's SHA-256.

    site_worker.py TEMPLATE SITE_FOLDER VERSION

writes SITE_FOLDER/service-worker.js. Run by the web build once the site is
in place, and by the page's tests on copies of the site they change."""
import hashlib
import json
import os
import sys

WORKER = "service-worker.js"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    template, site, version = sys.argv[1:]
    files = {}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if name == WORKER or not os.path.isfile(path):
            continue
        with open(path, "rb") as file:
            files[name] = hashlib.sha256(file.read()).hexdigest()
    listing = "".join(f"{digest}  {name}\n" for name, digest in files.items())
    build = f"{version}-{hashlib.sha256(listing.encode()).hexdigest()[:16]}"
    with open(template, encoding="utf-8") as file:
        text = file.read()
    for placeholder in ("@VARDOMINE_BUILD@", "@VARDOMINE_FILES@"):
        if placeholder not in text:
            sys.exit(f"{template}: {placeholder} is missing")
    text = text.replace("@VARDOMINE_BUILD@", build)
    text = text.replace("@VARDOMINE_FILES@", json.dumps(files, indent=2))
    with open(os.path.join(site, WORKER), "w", encoding="utf-8", newline="\n") as file:
        file.write(text)
    print(f"{os.path.join(site, WORKER)}: build {build}, {len(files)} files")


if __name__ == "__main__":
    main()
