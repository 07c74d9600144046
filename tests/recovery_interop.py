#!/usr/bin/env python3
"""Makes recovery data for an archive with the console program under test (tarnwick-cli protect) and
checks it with par2cmdline, a reader that shares nothing with ours: the set is complete on the whole
archive; after damage within the redundancy, par2 repair restores the archive byte for byte; after more
damage than recovery slices, it says repair is impossible; damage to the local headers, the central
directory, the comment, a zeroed run or a cut tail is repaired to the same bytes by both, and our repair
reads par2cmdline's own set. Then our own side: verify reports the damage
and whether it can be repaired, tarnwick-cli repair restores the archive (keeping the damaged one) or,
beyond the redundancy, changes nothing; recovery files cut, flipped, forged or of another set never
crash it, never hang and never give an archive other than the recorded one. protect refuses an archive
that does not check whole and writes nothing then. Every JSON report is validated against the
repository's schema (docs/tarnwick-cli.schema.json).

usage: recovery_interop.py CLI
Exit status 0 when every check passes.
"""
import json
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile

import jsonschema

SLICE = 4096
SCHEMA = json.loads((pathlib.Path(__file__).parent.parent / "docs" / "tarnwick-cli.schema.json").read_text("utf-8"))


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def verified(cli, archive, cwd):
    """verify --json of the archive: its object, validated against the schema."""
    checked = subprocess.run([cli, "verify", "--json", archive], cwd=cwd, stdout=subprocess.PIPE, text=True)
    report = json.loads(checked.stdout)
    jsonschema.validate(report, SCHEMA)
    return report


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

        # Our own reading and repair, from the whole archive again.
        open(archive, "wb").write(good)
        volume = os.path.join(temp, volumes[0]) if volumes else index
        damage(archive, random.sample(range(len(good) // SLICE), recovery_slices))
        report = verified(cli, archive, temp)
        expected = {"damaged_slices": recovery_slices, "recovery_slices": recovery_slices, "repairable": True}
        if {key: report["recovery"][key] for key in expected} != expected:
            failures.append("verify of a repairable archive: %r" % report["recovery"])
        damaged_bytes = open(archive, "rb").read()
        repaired = run([cli, "repair", archive], temp)
        if (repaired.returncode != 0 or open(archive, "rb").read() != good or
                open(archive + ".damaged", "rb").read() != damaged_bytes):
            failures.append("tarnwick-cli repair: exit %d, %s" % (repaired.returncode, repaired.stdout))
        damage(archive, random.sample(range(len(good) // SLICE), recovery_slices + 1))
        beyond_bytes = open(archive, "rb").read()
        beyond = run([cli, "repair", archive], temp)
        if beyond.returncode != 1 or open(archive, "rb").read() != beyond_bytes:
            failures.append("tarnwick-cli repair beyond the redundancy: exit %d, %s" % (beyond.returncode, beyond.stdout))

        # Damage where it hurts a ZIP file, each repaired to the recorded bytes by our repair and by par2's.
        open(archive, "wb").write(good)
        end_record = good.rfind(b"PK\x05\x06")
        central = int.from_bytes(good[end_record + 16:end_record + 20], "little")

        def overwrite(at, count, byte=None):
            def apply(data):
                spoiled = bytes(byte for _ in range(count)) if byte is not None else bytes(b ^ 0xFF for b in data[at:at + count])
                return data[:at] + spoiled + data[at + count:]
            return apply

        damages = {
            "bytes flipped in one slice": overwrite(5 * SLICE + 7, 3),
            "a zeroed run across four slices": overwrite(2 * SLICE + SLICE // 2, 3 * SLICE, 0),
            "the first local header": overwrite(0, 30),
            "the central directory": overwrite(central, 46),
            "the comment": overwrite(len(good) - 60, 40),
            "a truncated tail": lambda data: data[:len(data) - 5000],
        }
        for what, spoil in damages.items():
            for repairer in ([cli, "repair", archive], ["par2", "repair", index]):
                open(archive, "wb").write(spoil(good))
                fixed = run(repairer, temp)
                if fixed.returncode != 0 or open(archive, "rb").read() != good:
                    failures.append("%s, %s: exit %d, %s" % (what, repairer[0], fixed.returncode, fixed.stdout[-300:]))
                for name in os.listdir(temp):
                    if name == "资料.zip.damaged" or name.startswith("资料.zip.") and name[len("资料.zip."):].isdigit():
                        os.remove(os.path.join(temp, name))

        # par2cmdline's own set (its own slice size, several volumes) read by our verify and repair.
        ours = {name: open(os.path.join(temp, name), "rb").read() for name in os.listdir(temp)
                if name.startswith("资料.zip.") and name.endswith(".par2")}
        for name in ours:
            os.remove(os.path.join(temp, name))
        created = run(["par2", "create", "-q", "-r10", "-n3", "资料.zip"], temp)
        spoiled = overwrite(1000, 3000)(overwrite(len(good) // 2, 500)(good))
        open(archive, "wb").write(spoiled)
        found = verified(cli, archive, temp)["recovery"] or {}
        fixed = run([cli, "repair", archive], temp)
        if (created.returncode != 0 or not found.get("repairable") or fixed.returncode != 0 or
                open(archive, "rb").read() != good):
            failures.append("par2cmdline's set: create exit %d, verify %r, repair exit %d, %s" % (
                created.returncode, found, fixed.returncode, fixed.stdout[-300:]))
        for name in os.listdir(temp):
            if name == "资料.zip.damaged" or name.startswith("资料.zip.") and name.endswith(".par2"):
                os.remove(os.path.join(temp, name))
        for name, data in ours.items():
            open(os.path.join(temp, name), "wb").write(data)

        # Hostile recovery files: each mutation of a good set, on an archive with one damaged slice.
        other = os.path.join(temp, "其他")
        os.makedirs(other)
        with open(os.path.join(other, "x.bin"), "wb") as out:
            out.write(random.randbytes(50_000))
        run([cli, "archive", "--name", "张三", other], temp)
        run([cli, "protect", other + ".zip"], temp)
        other_set = tuple(open(os.path.join(temp, name), "rb").read()
                          for name in sorted(os.listdir(temp)) if name.startswith("其他.zip.") and name.endswith(".par2"))
        index_bytes, volume_bytes = open(index, "rb").read(), open(volume, "rb").read()
        mutations = {
            "the volume cut in half": lambda i, v: (i, v[: len(v) // 2]),
            "the index cut after its header": lambda i, v: (i[:64], v),
            "a length of 2^63 in every header": lambda i, v: tuple(
                x.replace(b"PAR2\0PKT", b"PAR2\0PKT" + b"\0" * 7 + b"\x80", 1)[: len(x)] for x in (i, v)),
            "flipped bytes all over": lambda i, v: tuple(
                bytes(b ^ (0x5A if k % 97 == 3 else 0) for k, b in enumerate(x)) for x in (i, v)),
            "no volume, only the index": lambda i, v: (i, b""),
            "another archive's intact set": lambda i, v: other_set,
        }
        for what, mutate in mutations.items():
            open(archive, "wb").write(good)
            damage(archive, [3])
            before = open(archive, "rb").read()
            new_index, new_volume = mutate(index_bytes, volume_bytes)
            open(index, "wb").write(new_index)
            open(volume, "wb").write(new_volume)
            try:
                checked = subprocess.run([cli, "verify", archive], cwd=temp, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, timeout=60)
                repaired = subprocess.run([cli, "repair", archive], cwd=temp, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, timeout=60)
            except subprocess.TimeoutExpired:
                failures.append("%s: verify or repair hung" % what)
                continue
            after = open(archive, "rb").read()
            if checked.returncode not in (1, 2) or repaired.returncode not in (0, 1, 2):
                failures.append("%s: verify exit %d, repair exit %d" % (what, checked.returncode, repaired.returncode))
            if after not in (before, good):
                failures.append("%s: repair left an archive that is neither the damaged one nor the recorded one" % what)
        open(index, "wb").write(index_bytes)
        open(volume, "wb").write(volume_bytes)

        # The archive now fails its check: no recovery data is made from it.
        damage(archive, [5])
        for name in [index] + [os.path.join(temp, v) for v in volumes]:
            os.remove(name)
        refused = run([cli, "protect", archive], temp)
        left = [name for name in os.listdir(temp) if name.startswith("资料") and name.endswith(".par2")]
        if refused.returncode != 1 or left:
            failures.append("protect of a damaged archive: exit %d, %r, left %r" % (refused.returncode, refused.stdout, left))

        # GO itself makes recovery data when asked: complete for par2, whole for verify, logged. A file
        # over 1 MiB is written before its entry's header is filled in, and its bytes reach the
        # recovery data read back from the disk.
        with open(os.path.join(other, "large.bin"), "wb") as out:
            out.write(random.randbytes(26 << 20))
        with_recovery = run([cli, "archive", "--name", "张三", "--recovery", "20", other], temp)
        other_index = other + ".zip.par2"
        if (with_recovery.returncode != 0 or "修复数据生成成功！" not in with_recovery.stdout or
                "All files are correct" not in run(["par2", "verify", other_index], temp).stdout or
                not verified(cli, other + ".zip", temp)["recovery"]["repairable"]):
            failures.append("archive --recovery: exit %d, %s" % (with_recovery.returncode, with_recovery.stdout))
        bad = run([cli, "archive", "--name", "张三", "--recovery", "31", other], temp)
        if bad.returncode != 64:
            failures.append("archive --recovery 31: exit %d" % bad.returncode)

        # A GO over a protected archive removes the recovery data of the archive it replaces.
        run([cli, "protect", other + ".zip"], temp)
        again = run([cli, "archive", "--name", "张三", other], temp)
        left = [name for name in os.listdir(temp) if name.startswith("其他.zip.") and name.endswith(".par2")]
        if again.returncode != 0 or left:
            failures.append("GO over a protected archive: exit %d, left %r" % (again.returncode, left))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
