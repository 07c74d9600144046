#!/usr/bin/env python3
"""Makes recovery data for an archive with the console program under test (tarnwick-cli protect) and
checks it with par2cmdline, a reader that shares nothing with ours: the set is complete on the whole
archive; after damage within the redundancy, par2 repair restores the archive byte for byte; after more
damage than recovery slices, it says repair is impossible. protect refuses an archive that does not
check whole and writes nothing then.

usage: recovery_interop.py CLI
Exit status 0 when every check passes.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

SLICE = 4096


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def damage(path, slices):
    with open(path, "r+b") as archive:
        for slice_index in slices:
            archive.seek(slice_index * SLICE + 100)
            archive.write(bytes(random.randrange(256) for _ in range(200)))


def main():
    cli = os.path.abspath(sys.argv[1])
    random.seed(7)
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        folder = os.path.join(temp, "资料")
        os.makedirs(os.path.join(folder, "sub"))
        # About 100 slices of 4 KiB: random bytes do not shrink.
        with open(os.path.join(folder, "sub", "noise.bin"), "wb") as out:
            out.write(random.randbytes(400_000))
        with open(os.path.join(folder, "notes.txt"), "w", encoding="utf-8") as out:
            out.write("归档说明\n" * 50)
        made = run([cli, "archive", "--name", "张三", folder], temp)
        if made.returncode != 0:
            print("FAIL: archive: " + made.stdout)
            return 1
        archive = folder + ".zip"
        good = open(archive, "rb").read()

        protect = run([cli, "protect", "--recovery", "10", archive], temp)
        print(protect.stdout.strip())
        index = archive + ".par2"
        volumes = [name for name in os.listdir(temp) if name.startswith("资料.zip.vol") and name.endswith(".par2")]
        if protect.returncode != 0 or not os.path.exists(index) or len(volumes) != 1:
            failures.append("protect: exit %d, files %r" % (protect.returncode, sorted(os.listdir(temp))))
        recovery_slices = int(volumes[0].split("+")[1].split(".")[0]) if volumes else 0

        verify = run(["par2", "verify", index], temp)
        if verify.returncode != 0 or "All files are correct" not in verify.stdout:
            failures.append("par2 verify of the whole archive: " + verify.stdout[-300:])

        damage(archive, random.sample(range(len(good) // SLICE), recovery_slices))
        repair = run(["par2", "repair", index], temp)
        if repair.returncode != 0 or open(archive, "rb").read() != good:
            failures.append("par2 repair within the redundancy: " + repair.stdout[-300:])
        for name in os.listdir(temp):
            if name.startswith("资料.zip.") and name[len("资料.zip."):].isdigit():
                os.remove(os.path.join(temp, name))  # par2's copy of the damaged file

        damage(archive, random.sample(range(len(good) // SLICE), recovery_slices + 2))
        beyond = run(["par2", "repair", index], temp)
        if beyond.returncode == 0 or "Repair is not possible" not in beyond.stdout:
            failures.append("par2 repair beyond the redundancy: " + beyond.stdout[-300:])

        # The archive now fails its check: no recovery data is made from it.
        for name in [index] + [os.path.join(temp, v) for v in volumes]:
            os.remove(name)
        refused = run([cli, "protect", archive], temp)
        left = [name for name in os.listdir(temp) if name.endswith(".par2")]
        if refused.returncode != 1 or left:
            failures.append("protect of a damaged archive: exit %d, %r, left %r" % (refused.returncode, refused.stdout, left))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
