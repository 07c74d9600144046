#!/usr/bin/env python3
"""A program started on one core starts no more worker threads than that: the listing of a folder and
the checks of a folder and of an archive, each run with an affinity mask of one core set before the
program starts (as taskset does), start at most one thread besides their own. Threads are counted from
the thread-starting system calls strace sees, so nothing here depends on how fast the machine is.

usage: one_core_workers.py CLI
Exit status 0 when every check passes.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Far above what any of these takes on a loaded machine: a guard against a hang, not a timing.
HANG = 300


def threads_started(command, core, cwd):
    """The threads command starts when it runs on core alone, and its exit status."""
    trace = os.path.join(cwd, "threads.trace")
    done = subprocess.run(["strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace] + command, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=HANG,
                          preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    with open(trace) as f:
        # A thread shares its process's memory and thread group: CLONE_THREAD, whichever call starts it.
        starts = [line.strip() for line in f if re.search(r"clone3?\(.*CLONE_THREAD", line)]
    return starts, done.returncode, done.stderr


def main():
    cli = os.path.abspath(sys.argv[1])
    if shutil.which("strace") is None:
        print("strace is needed")
        return 1
    core = min(os.sched_getaffinity(0))
    failures = 0
    with tempfile.TemporaryDirectory() as temp:
        folder = os.path.join(temp, "proj")
        # Small files, read in batches, in a folder and a subfolder, and files large enough to be read on
        # their own and read ahead where there is a second core.
        for sub in ("", "sub"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
            for i in range(200):
                with open(os.path.join(folder, sub, "f%d.txt" % i), "w") as f:
                    f.write("file %d\n" % i * (i + 1))
        for i in range(2):
            with open(os.path.join(folder, "large%d.bin" % i), "wb") as f:
                f.write(os.urandom(5 << 20))
        archived = subprocess.run([cli, "archive", "-q", "-n", "ana", folder], capture_output=True, text=True,
                                  timeout=HANG)
        if archived.returncode != 0:
            print("archive failed: " + archived.stderr)
            return 1
        for command in (["list", folder], ["verify", folder], ["verify", folder + ".zip"]):
            starts, status, errors = threads_started([cli] + command, core, temp)
            started = len(starts)
            name = " ".join(command[:1] + [os.path.basename(c) for c in command[1:]])
            if status != 0:
                print("FAIL %s: exit status %d: %s" % (name, status, errors.strip()))
                failures += 1
            elif started > 1:
                print("FAIL %s: %d threads started on one core:\n  %s" % (name, started, "\n  ".join(starts)))
                failures += 1
            else:
                print("ok   %s: %d thread(s) started on one core" % (name, started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
