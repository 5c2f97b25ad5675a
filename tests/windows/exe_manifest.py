#!/usr/bin/env python3
"""The manifest a Windows program's start reads, taken from the exe itself, and
what it declares of DPI awareness.

Windows takes resource 1 of type RT_MANIFEST (24) from the exe's resource
section, in any language; this reads it the same way from the PE headers.
  exe_manifest.py EXE           prints the manifest
  exe_manifest.py --check EXE   fails unless it declares per-monitor awareness v2
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def resource_section(data):
    """The resource directory's RVA, and the sections as (rva, size, file offset)."""
    if data[:2] != b"MZ":
        raise ValueError("not an exe: no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)  # PE32+ or PE32
    resources_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, _, offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((rva, size, offset))
    return resources_rva, spans


def file_offset(rva, spans):
    for start, size, offset in spans:
        if start <= rva < start + size:
            return rva - start + offset
    raise ValueError("address %#x lies in no section" % rva)


def entries(data, base, directory):
    """A resource directory's entries as (id or None for a name, offset, is a directory)."""
    named, numbered = struct.unpack_from("<12xHH", data, base + directory)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
        yield (None if name & 0x80000000 else name), target & 0x7FFFFFFF, bool(target & 0x80000000)


def manifest_of(data):
    resources_rva, spans = resource_section(data)
    if resources_rva == 0:
        raise ValueError("the exe has no resources")
    base = file_offset(resources_rva, spans)
    for type_id, types, _ in entries(data, base, 0):
        if type_id != RT_MANIFEST:
            continue
        for name_id, names, _ in entries(data, base, types):
            if name_id != CREATEPROCESS_MANIFEST_RESOURCE_ID:
                continue
            for _, leaf, is_directory in entries(data, base, names):
                if is_directory:
                    continue
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = file_offset(rva, spans)
                return data[start:start + size]
    raise ValueError("the exe has no manifest (RT_MANIFEST resource 1)")


def dpi_awareness(manifest):
    """What the manifest's windowsSettings say: (dpiAwareness, dpiAware), None where absent."""
    root = ElementTree.fromstring(manifest)
    if root.tag != ASM_V1 + "assembly":
        raise ValueError("the manifest's root is %s, not an asm.v1 assembly" % root.tag)
    awareness = aware = None
    for settings in root.iter(ASM_V3 + "windowsSettings"):
        for element in settings:
            if element.tag == WINDOWS_SETTINGS_2016 + "dpiAwareness":
                awareness = (element.text or "").strip()
            elif element.tag == WINDOWS_SETTINGS_2005 + "dpiAware":
                aware = (element.text or "").strip()
    return awareness, aware


def main(arguments):
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    with open(arguments[0], "rb") as exe:
        data = exe.read()
    try:
        manifest = manifest_of(data)
        if not check:
            sys.stdout.write(manifest.decode("utf-8"))
            return 0
        awareness, aware = dpi_awareness(manifest)
    except (ValueError, struct.error, ElementTree.ParseError) as error:
        print("%s: %s" % (arguments[0], error), file=sys.stderr)
        return 1
    # Windows 10 1703 and later take the first value they know from the list.
    first = (awareness or "").split(",")[0].strip().lower()
    if first != "permonitorv2":
        print("%s: dpiAwareness is %r, not PerMonitorV2 first" % (arguments[0], awareness), file=sys.stderr)
        return 1
    if (aware or "").lower() != "true/pm":
        print("%s: dpiAware (older Windows) is %r, not true/pm" % (arguments[0], aware), file=sys.stderr)
        return 1
    print("%s: dpiAwareness %s, dpiAware %s" % (arguments[0], awareness, aware))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
