#!/usr/bin/env python3
"""Checks the resources of Windows programs, read back with icoutils' wrestool and icotool (which share
nothing with the resource compiler): each carries the program's icon at Windows' sizes and, unless
--icon-only, version information with the product's name and version and a Chinese company and
description, under the program's own file name.

usage: windows_resources.py [--icon-only] VERSION PROGRAM.exe...
Exit status 0 when every check passes.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = {16, 24, 32, 48, 256}  # at least these; 256 is what Explorer's large views show
GROUP_ICON, VERSION = 14, 16  # resource types: RT_GROUP_ICON, RT_VERSION


def resources(program, kind):
    listing = subprocess.run(["wrestool", "--list", f"--type={kind}", program],
                             capture_output=True, text=True, timeout=60).stdout
    return re.findall(r"--name=(\S+)", listing)


def extracted(program, kind, name, folder):
    """The resource's bytes: a group icon as an ICO file, anything else as it is stored (--raw)."""
    raw = [] if kind == GROUP_ICON else ["--raw"]
    subprocess.run(["wrestool", "--extract", *raw, f"--type={kind}", f"--name={name}", "--output", folder, program],
                   check=True, capture_output=True, timeout=60)
    files = [os.path.join(folder, f) for f in os.listdir(folder)]
    if len(files) != 1:
        raise RuntimeError(f"{program}: wrestool extracted {files}")
    with open(files[0], "rb") as data:
        content = data.read()
    os.remove(files[0])
    return files[0], content


def version_strings(block, strings):
    """The key/value strings of a VS_VERSIONINFO block and its children (wLength, wValueLength, wType,
    szKey, padding to 32 bits, Value, padding, Children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", block)
    end = block.find(b"\0\0", 6)
    while (end - 6) % 2:
        end = block.find(b"\0\0", end + 1)
    key = block[6:end].decode("utf-16-le")
    offset = (end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    if value_type == 1 and value_length:
        strings[key] = block[offset:offset + value_bytes].decode("utf-16-le").rstrip("\0")
    if key == "VS_VERSION_INFO":
        signature, _, file_ms, file_ls = struct.unpack_from("<IIII", block, offset)
        strings["<fixed>"] = (signature, file_ms >> 16, file_ms & 0xFFFF)
    offset = (offset + value_bytes + 3) & ~3
    while offset < length:
        child_length = struct.unpack_from("<H", block, offset)[0]
        if child_length == 0:
            break
        version_strings(block[offset:offset + child_length], strings)
        offset = (offset + child_length + 3) & ~3
    return strings


def check_program(program, version, icon_only, folder):
    failures = []
    groups = resources(program, GROUP_ICON)
    if not groups:
        return [f"{program}: no icon resource"]
    # Windows shows the first group icon as the program's; wrestool writes it out as an ICO file.
    ico, data = extracted(program, GROUP_ICON, groups[0], folder)
    with open(ico, "wb") as out:
        out.write(data)
    listing = subprocess.run(["icotool", "--list", ico], capture_output=True, text=True, timeout=60).stdout
    os.remove(ico)
    sizes = {int(width) for width in re.findall(r"--width=(\d+)", listing)}
    if not ICON_SIZES <= sizes:
        failures.append(f"{program}: its icon has the sizes {sorted(sizes)}, not all of {sorted(ICON_SIZES)}")
    if icon_only:
        return failures

    names = resources(program, VERSION)
    if not names:
        return failures + [f"{program}: no version information"]
    _, block = extracted(program, VERSION, names[0], folder)
    strings = version_strings(block, {})
    major, minor = (int(part) for part in version.split(".")[:2])
    expected = {
        "ProductName": "Tarnwick",
        "ProductVersion": version,
        "FileVersion": version,
        "OriginalFilename": os.path.basename(program),
    }
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append(f"{program}: {key} is {strings.get(key)!r}, not {value!r}")
    for key in ("CompanyName", "FileDescription"):
        if not re.search("[\u4e00-\u9fff]", strings.get(key, "")):
            failures.append(f"{program}: {key} {strings.get(key)!r} is not Chinese")
    if strings.get("<fixed>") != (0xFEEF04BD, major, minor):
        failures.append(f"{program}: the fixed file version is {strings.get('<fixed>')}, not {major}.{minor}")
    return failures


def main():
    arguments = sys.argv[1:]
    icon_only = arguments[0] == "--icon-only"
    if icon_only:
        arguments = arguments[1:]
    version, programs = arguments[0], arguments[1:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for program in programs:
            failures += check_program(program, version, icon_only, folder)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if not failures:
        print("resources checked: " + ", ".join(os.path.basename(p) for p in programs))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
