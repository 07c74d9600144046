#!/usr/bin/env python3
"""Checks a folder against a manifest file of 1,000,000 ordinary lines with the console program under
test, in text and with --json, and fails when either takes more memory at its peak than twice the
manifest's size: a manifest's lines are held compactly (an MD5 as its 16 bytes, the paths back to back)
and the report is written as it is made, never held whole.

usage: manifest_memory.py CLI
Exit status 0 when every check passes.
"""
import hashlib
import json
import os
import resource
import subprocess
import sys
import tempfile

LINES = 1_000_000


def md5_of(data):
    return hashlib.md5(data).hexdigest()


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as temp:
        folder = os.path.join(temp, "proj")
        os.makedirs(os.path.join(folder, "d000"))
        # Of the listed files, one is there as recorded and one changed; one file is new; the rest are
        # missing.
        for name, data in [("file_0000000.txt", b"0"), ("file_0000001.txt", b"changed")]:
            with open(os.path.join(folder, "d000", name), "wb") as out:
                out.write(data)
        with open(os.path.join(folder, "new.txt"), "wb") as out:
            out.write(b"new")
        manifest = folder + ".md5"
        with open(manifest, "wb") as out:
            lines = []
            for i in range(LINES):
                lines.append("%s *\\proj\\d%03d\\file_%07d.txt\r\n" % (md5_of(str(i).encode()), i % 1000 if i > 1 else 0, i))
                if len(lines) == 10000:
                    out.write("".join(lines).encode())
                    lines = []
            out.write("".join(lines).encode())
        limit_kib = 2 * os.path.getsize(manifest) // 1024

        failures = []
        for args in ([], ["--json"]):
            report_path = os.path.join(temp, "report")
            with open(report_path, "wb") as report:
                status = subprocess.run([cli, "verify", *args, folder], stdout=report).returncode
            peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            what = "verify " + " ".join(args + ["FOLDER"])
            print("%s: peak %d KiB, limit %d KiB (twice the manifest)" % (what, peak_kib, limit_kib))
            if status != 1:
                failures.append("%s exited %d, expected 1 (differs)" % (what, status))
            if peak_kib > limit_kib:
                failures.append("%s took %d KiB at its peak, more than %d KiB" % (what, peak_kib, limit_kib))
            with open(report_path, "rb") as report:
                if args:
                    counts = json.loads(report.read())["counts"]
                    found = (counts["OK"], counts["CHANGED"], counts["NEW"], counts["MISSING"])
                else:
                    report.seek(-200, os.SEEK_END)
                    found = report.read().decode().splitlines()[-1]
            expected = ((1, 1, 1, LINES - 2) if args else
                        "DIFFERS: 1 changed, %d missing, 1 new (%d files)" % (LINES - 2, LINES + 1))
            if found != expected:
                failures.append("%s reported %r, expected %r" % (what, found, expected))
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
