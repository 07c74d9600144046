#!/usr/bin/env python3
"""Repair never makes an archive worse, read by readers that share nothing with ours (zipfile, unzip):
each kind of damage a copy or a disk does is repaired to the recorded bytes, with the archive's
manifest or without it; a kill before or after each rename and link of a repair leaves the archive's
name holding the damaged or the recorded bytes, never nothing; repair and GO at once never lose the
archive; recovery data that is stale, forged or of two sets changes nothing; and hostile recovery files
cost work bounded by their size.

usage: repair_safety.py CLI
Exit status 0 when every check passes.
"""
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile
import zlib

SLICE = 4096
# Far above what any of these takes on a loaded machine: a guard against a hang, not a timing.
HANG = 300


def run(args, cwd, **extra):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=HANG, **extra)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def zip_reads_whole(path):
    try:
        with zipfile.ZipFile(path) as z:
            if z.testzip() is not None:
                return False
    except (zipfile.BadZipFile, OSError):
        return False
    return subprocess.run(["unzip", "-tqq", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def overwrite(data, at, count, byte=None):
    spoiled = bytes([byte] * count) if byte is not None else bytes(b ^ 0xFF for b in data[at:at + count])
    return data[:at] + spoiled + data[at + count:]


def damages(good):
    end_record = good.rfind(b"PK\x05\x06")
    central = int.from_bytes(good[end_record + 16:end_record + 20], "little")
    return {
        "a cut tail": good[:-3072],
        "a zeroed end record": overwrite(good, end_record, 22, 0),
        "a zeroed central directory": overwrite(good, central, end_record - central, 0),
        "a zeroed head": overwrite(good, 0, SLICE, 0),
        "appended bytes": good + b"\0\0\0\0",
        "flipped bytes": overwrite(good, 7 * SLICE + 11, 3),
    }


class Fixture:
    """A folder archived with GO and protected, its good files kept to put back."""

    def __init__(self, temp, cli, name="资料", size=200_000, percent="10"):
        self.temp, self.cli = temp, cli
        self.folder = os.path.join(temp, name)
        self.archive = self.folder + ".zip"
        os.makedirs(os.path.join(self.folder, "sub"), exist_ok=True)
        write(os.path.join(self.folder, "sub", "noise.bin"), random.randbytes(size))
        write(os.path.join(self.folder, "notes.txt"), "归档说明\n".encode() * 20)
        assert run([cli, "archive", "--name", "张三", self.folder], temp).returncode == 0
        assert run([cli, "protect", "--recovery", percent, self.archive], temp).returncode == 0
        self.good = read(self.archive)
        self.kept = {name: read(os.path.join(temp, name)) for name in self.names()}

    def names(self):
        base = os.path.basename(self.archive)
        return sorted(n for n in os.listdir(self.temp) if n.startswith(base) and n != base and
                      (n.endswith(".par2") or n == base + ".md5"))

    def reset(self, archive_bytes=None):
        base = os.path.basename(self.archive)
        if os.path.exists(self.archive):
            os.chmod(self.archive, 0o644)
        for name in os.listdir(self.temp):
            if name.startswith(base + "."):
                os.remove(os.path.join(self.temp, name))
        for name, data in self.kept.items():
            write(os.path.join(self.temp, name), data)
        write(self.archive, self.good if archive_bytes is None else archive_bytes)

    def repair(self, prefix=()):
        return run(list(prefix) + [self.cli, "repair", self.archive], self.temp)


def check_damages(cli, temp, failures):
    fixture = Fixture(temp, cli)
    for with_manifest in (True, False):
        for what, damaged in damages(fixture.good).items():
            fixture.reset(damaged)
            if not with_manifest:
                os.remove(fixture.archive + ".md5")
            # A read-only archive of long ago stays so once repaired.
            os.chmod(fixture.archive, 0o444)
            os.utime(fixture.archive, (1_500_000_000, 1_500_000_000))
            done = fixture.repair()
            facts = os.stat(fixture.archive)
            if (facts.st_mode & 0o777, int(facts.st_mtime)) != (0o444, 1_500_000_000):
                failures.append("%s: the repaired archive is %o, of %d" % (what, facts.st_mode & 0o777, facts.st_mtime))
            evidence = "checked against" if with_manifest else "checked whole as a ZIP archive"
            kept = fixture.archive + ".damaged"
            if (done.returncode != 0 or read(fixture.archive) != fixture.good or evidence not in done.stdout or
                    not os.path.exists(kept) or read(kept) != damaged or not zip_reads_whole(fixture.archive)):
                failures.append("%s (%s manifest): exit %d, %s" % (
                    what, "with" if with_manifest else "without", done.returncode, done.stdout.strip()))
    # An ARCHIVE.md5 that names another archive records that archive's MD5, not this one's: the repair
    # goes on as without a manifest, whether that MD5 is of other bytes or of the damaged ones.
    damaged = overwrite(fixture.good, 100, 4)
    for what, md5 in (("other bytes", hashlib.md5(b"another archive").hexdigest()),
                      ("the damaged bytes", hashlib.md5(damaged).hexdigest())):
        fixture.reset(damaged)
        write(fixture.archive + ".md5", ("%s *other.zip\r\n" % md5).encode())
        done = fixture.repair()
        if (done.returncode != 0 or read(fixture.archive) != fixture.good or
                "checked whole as a ZIP archive" not in done.stdout):
            failures.append("a manifest naming another archive, with the MD5 of %s: exit %d, %s" % (
                what, done.returncode, done.stdout.strip()))
    # A missing archive is rebuilt when there are enough recovery slices: a small one, all of it.
    os.makedirs(os.path.join(temp, "small"))
    small = Fixture(os.path.join(temp, "small"), cli, name="小", size=100, percent="30")
    os.remove(small.archive)
    done = small.repair()
    if done.returncode != 0 or not os.path.exists(small.archive) or read(small.archive) != small.good:
        failures.append("a missing archive: exit %d, %s" % (done.returncode, done.stdout.strip()))


def renames_and_links(fixture):
    """The renames and links a repair makes, in order, as (syscall, its own count)."""
    traced = run(["strace", "-f", "-qq", "-e", "trace=rename,renameat,renameat2,link,linkat", "-o",
                  os.path.join(fixture.temp, "trace.txt")] + [fixture.cli, "repair", fixture.archive], fixture.temp)
    assert traced.returncode == 0, traced.stdout
    seen, counts = [], {}
    for line in open(os.path.join(fixture.temp, "trace.txt"), encoding="utf-8", errors="replace"):
        found = re.search(r"\b(rename|renameat|renameat2|link|linkat)\(", line)
        if found:
            counts[found.group(1)] = counts.get(found.group(1), 0) + 1
            seen.append((found.group(1), counts[found.group(1)]))
    os.remove(os.path.join(fixture.temp, "trace.txt"))
    return seen


def check_kills(cli, temp, failures):
    os.makedirs(os.path.join(temp, "kills"))
    fixture = Fixture(os.path.join(temp, "kills"), cli)
    damaged = damages(fixture.good)["flipped bytes"]
    fixture.reset(damaged)
    steps = renames_and_links(fixture)
    if len(steps) < 2:
        failures.append("repair made %r: no rename to kill at" % steps)
    for syscall, nth in steps:
        # Killed before the call takes effect (it fails and the signal comes), and right after it.
        for when, inject in (("before", "error=EIO:signal=KILL"), ("after", "signal=KILL")):
            fixture.reset(damaged)
            run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=%s:%s:when=%d" % (syscall, inject, nth),
                 cli, "repair", fixture.archive], fixture.temp)
            holds = read(fixture.archive) if os.path.exists(fixture.archive) else None
            if holds not in (damaged, fixture.good):
                failures.append("killed %s %s #%d: the archive holds %s" % (
                    when, syscall, nth, "nothing" if holds is None else "other bytes"))
            again = fixture.repair()
            if again.returncode != 0 or read(fixture.archive) != fixture.good:
                failures.append("repair after a kill %s %s #%d: exit %d, %s" % (
                    when, syscall, nth, again.returncode, again.stdout.strip()))
            leftovers = [n for n in os.listdir(fixture.temp) if ".tmp-" in n]
            if leftovers:
                failures.append("after a kill %s %s #%d and a repair, left %r" % (when, syscall, nth, leftovers))


def check_repair_beside_go(cli, temp, failures):
    os.makedirs(os.path.join(temp, "race"))
    fixture = Fixture(os.path.join(temp, "race"), cli)
    damaged = damages(fixture.good)["flipped bytes"]
    for attempt in range(8):
        fixture.reset(damaged)
        gone = []
        stop = threading.Event()

        def watch():
            while not stop.is_set():
                if not os.path.exists(fixture.archive):
                    gone.append(True)

        watcher = threading.Thread(target=watch)
        watcher.start()
        go = subprocess.Popen([cli, "archive", "--name", "李四", fixture.folder], cwd=fixture.temp,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        repaired = fixture.repair()
        go_out = go.communicate(timeout=HANG)[0]
        stop.set()
        watcher.join()
        if gone or not os.path.exists(fixture.archive):
            failures.append("repair beside GO, try %d: the archive was gone (repair: %s; GO: %s)" % (
                attempt, repaired.stdout.strip(), go_out.strip()))
        elif not zip_reads_whole(fixture.archive):
            failures.append("repair beside GO, try %d: the archive does not read whole" % attempt)


def check_untrusted_sets(cli, temp, failures):
    os.makedirs(os.path.join(temp, "sets"))
    fixture = Fixture(os.path.join(temp, "sets"), cli, name="项目", size=40_000, percent="30")
    old_set = {n: d for n, d in fixture.kept.items() if n.endswith(".par2")}
    # The folder changes and GO runs again: the set kept from before is stale.
    write(os.path.join(fixture.folder, "notes.txt"), "新的说明\n".encode() * 20)
    assert run([cli, "archive", "--name", "张三", fixture.folder], fixture.temp).returncode == 0
    assert run([cli, "protect", "--recovery", "30", fixture.archive], fixture.temp).returncode == 0
    good = read(fixture.archive)
    manifest = read(fixture.archive + ".md5")
    new_set = {n: read(os.path.join(fixture.temp, n)) for n in fixture.names() if n.endswith(".par2")}
    # A forged set, made by par2cmdline of other bytes of the archive's name that agree with it but in
    # one slice, and so call that slice of the real archive damaged.
    forge = os.path.join(fixture.temp, "forge")
    os.makedirs(forge)
    write(os.path.join(forge, "项目.zip"), overwrite(good, 5 * SLICE + 7, 4))
    run(["par2", "create", "-q", "-s%d" % SLICE, "-r30", "-n1", "项目.zip"], forge)
    forged = {n: read(os.path.join(forge, n)) for n in os.listdir(forge) if n.endswith(".par2")}
    # Both sets, the stale one under other names that still read as the archive's recovery data.
    two_sets = dict(new_set)
    two_sets.update({n.replace("项目.zip.", "项目.zip.x.", 1): d for n, d in old_set.items()})

    def lay(archive_bytes, sets, with_manifest):
        for name in os.listdir(fixture.temp):
            if name.startswith("项目.zip."):
                os.remove(os.path.join(fixture.temp, name))
        write(fixture.archive, archive_bytes)
        for name, data in sets.items():
            write(os.path.join(fixture.temp, name), data)
        if with_manifest:
            write(fixture.archive + ".md5", manifest)

    # A set of other bytes altogether, that agrees with no slice of the archive.
    other = os.path.join(fixture.temp, "other")
    os.makedirs(other)
    write(os.path.join(other, "项目.zip"), random.randbytes(len(good)))
    run(["par2", "create", "-q", "-s%d" % SLICE, "-r100", "-n1", "项目.zip"], other)
    other_set = {n: read(os.path.join(other, n)) for n in os.listdir(other) if n.endswith(".par2")}

    damaged = overwrite(good, 100, 4)
    cases = [  # what, the archive, its recovery data, with its manifest, the cause given
        ("a stale set", good, old_set, False, "its recovery data describes other bytes"),
        ("a forged set beside a whole archive", good, forged, False, "it checks whole"),
        ("a forged set beside a whole archive and its manifest", good, forged, True, "it matches its manifest"),
        ("a forged set beside a damaged archive", damaged, forged, False, "does not check as a whole ZIP"),
        ("a forged set beside a damaged archive and its manifest", damaged, forged, True, "does not match"),
        ("two sets beside a damaged archive", damaged, two_sets, False, "two recovery sets disagree"),
        ("a set of other bytes beside a damaged archive", damaged, other_set, False, "none of its slices matches"),
    ]
    for what, archive_bytes, sets, with_manifest, cause in cases:
        lay(archive_bytes, sets, with_manifest)
        done = fixture.repair()
        if (done.returncode == 0 or cause not in done.stdout or read(fixture.archive) != archive_bytes or
                os.path.exists(fixture.archive + ".damaged")):
            failures.append("%s: exit %d, %s" % (what, done.returncode, done.stdout.strip()))
    # With the manifest, the set it names is taken from the two.
    lay(damaged, two_sets, True)
    done = fixture.repair()
    if done.returncode != 0 or read(fixture.archive) != good:
        failures.append("two sets with the manifest: exit %d, %s" % (done.returncode, done.stdout.strip()))


def packet(set_id, kind, body):
    covered = set_id + kind + body
    return b"PAR2\0PKT" + (32 + len(covered)).to_bytes(8, "little") + hashlib.md5(covered).digest() + covered


def forged_set(name, data, slice_bytes, recovery_slices, claimed_bytes=None):
    """A one-file PAR2 set whose every packet is intact, describing data (as claimed_bytes long when
    given), with recovery packets of random bytes: what a forger can make without computing any
    recovery slice."""
    name_bytes = name.encode()
    first = hashlib.md5(data[:16384]).digest()
    length = (len(data) if claimed_bytes is None else claimed_bytes).to_bytes(8, "little")
    file_id = hashlib.md5(first + length + name_bytes).digest()
    main = slice_bytes.to_bytes(8, "little") + (1).to_bytes(4, "little") + file_id
    set_id = hashlib.md5(main).digest()
    described = name_bytes + b"\0" * (-len(name_bytes) % 4)
    checksums = file_id
    for at in range(0, len(data), slice_bytes):
        piece = data[at:at + slice_bytes].ljust(slice_bytes, b"\0")
        checksums += hashlib.md5(piece).digest() + zlib.crc32(piece).to_bytes(4, "little")
    out = (packet(set_id, b"PAR 2.0\0Main\0\0\0\0", main) +
           packet(set_id, b"PAR 2.0\0FileDesc", file_id + hashlib.md5(data).digest() + first + length + described) +
           packet(set_id, b"PAR 2.0\0IFSC\0\0\0\0", checksums))
    for exponent in range(recovery_slices):
        out += packet(set_id, b"PAR 2.0\0RecvSlic", exponent.to_bytes(4, "little") + random.randbytes(slice_bytes))
    return out


def check_hostile_files(cli, temp, failures):
    os.makedirs(os.path.join(temp, "hostile"))
    fixture = Fixture(os.path.join(temp, "hostile"), cli, size=50_000)
    base = os.path.basename(fixture.archive)
    set_id = fixture.kept[base + ".par2"][32:48]
    # 8 MB of headers each claiming the rest of the file: read as claimed, 2 TB hashed.
    size = 8 << 20
    claims = bytearray(size)
    for at in range(0, size - 64, 64):
        claims[at:at + 8] = b"PAR2\0PKT"
        claims[at + 8:at + 16] = (size - at).to_bytes(8, "little")
        claims[at + 32:at + 48] = set_id
        claims[at + 48:at + 64] = b"PAR 2.0\0RecvSlic"
    # 20,000 slices of 16 bytes of other bytes, all damaged, and as many recovery slices: a matrix of
    # 20,000 squared to invert.
    many_slices = {base + ".par2": forged_set(base, random.randbytes(320_000), 16, 20_000)}
    # A recovery slice of exponent 0 of the set's own ID, intact but of other bytes, read first.
    shadow = packet(set_id, b"PAR 2.0\0RecvSlic", (0).to_bytes(4, "little") + random.randbytes(SLICE))
    huge = forged_set(base, b"", 1 << 30, 0, claimed_bytes=(1 << 64) - 1)
    cases = [  # what, the files laid beside the archive, whether its own set stays, repair's exit
        ("headers claiming the rest", {base + ".extra.par2": bytes(claims)}, True, 0),
        ("more damaged slices than a repair takes", many_slices, False, 1),
        ("a length of 2^64 - 1", {base + ".huge.par2": huge}, True, 0),
        ("a forged slice shadowing one of the set", {base + ".a.par2": shadow}, True, 0),
    ]
    damaged = damages(fixture.good)["flipped bytes"]
    for what, files, own_set, status in cases:
        fixture.reset(damaged)
        if not own_set:
            for name in fixture.names():
                if name.endswith(".par2"):
                    os.remove(os.path.join(fixture.temp, name))
        for name, data in files.items():
            write(os.path.join(fixture.temp, name), data)
        for command in ("verify", "repair"):
            try:
                done = run([cli, command, fixture.archive], fixture.temp)
            except subprocess.TimeoutExpired:
                failures.append("%s: %s hung" % (what, command))
                continue
            expected = fixture.good if status == 0 else damaged
            if command == "repair" and (done.returncode != status or read(fixture.archive) != expected):
                failures.append("%s: repair exit %d, %s" % (what, done.returncode, done.stdout.strip()))


def check_interrupts(cli, temp, failures):
    """Ctrl-C at any read of a repair stops it with the archive as it was and nothing left behind."""
    os.makedirs(os.path.join(temp, "interrupts"))
    fixture = Fixture(os.path.join(temp, "interrupts"), cli)
    damaged = damages(fixture.good)["a cut tail"]
    fixture.reset(damaged)
    counted = run(["strace", "-f", "-qq", "-c", "-e", "trace=pread64", "-o", os.path.join(fixture.temp, "reads.txt"),
                   cli, "repair", fixture.archive], fixture.temp)
    found = re.search(r"(\d+)\s+(?:\d+\s+)?pread64", read(os.path.join(fixture.temp, "reads.txt")).decode())
    reads = int(found.group(1)) if found and counted.returncode == 0 else 0
    if reads < 10:
        failures.append("a repair made %d reads to interrupt" % reads)
    # The first reads are the loader's, before the program takes Ctrl-C.
    for nth in sorted({reads // 4, reads // 2, reads - reads // 4, reads - 1}):
        fixture.reset(damaged)
        done = run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=pread64:signal=INT:when=%d" % nth,
                    cli, "repair", fixture.archive], fixture.temp)
        leftovers = [n for n in os.listdir(fixture.temp) if ".tmp-" in n]
        if done.returncode != 130 or read(fixture.archive) != damaged or leftovers:
            failures.append("Ctrl-C at read %d of %d: exit %d, %s, left %r" % (
                nth, reads, done.returncode, done.stdout.strip(), leftovers))


def main():
    cli = os.path.abspath(sys.argv[1])
    random.seed(11)
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        for check in (check_damages, check_kills, check_repair_beside_go, check_untrusted_sets, check_hostile_files,
                      check_interrupts):
            before = len(failures)
            check(cli, temp, failures)
            print("%s: %s" % (check.__name__, "ok" if len(failures) == before else "FAILED"))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
