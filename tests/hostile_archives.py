#!/usr/bin/env python3
"""Archives that different ZIP readers read differently are never OK: each is made from an archive GO
wrote by editing its bytes (end records that name different central directories, data descriptors that
lie, overlapping entries, an overlap bomb, bytes that belong to no entry, a deflate stream shorter than
its entry), and verify must call it DAMAGED, or the whole archive unreadable, with the cause. Where an
independent reader shows the disagreement (Python's zipfile and unzip read through the central
directory; Java's ZipInputStream, where Java is installed, reads as a stream from the first byte), the
test says so too, so that each case is one a real reader falls for.

usage: hostile_archives.py CLI
Exit status 0 when every check passes.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

# Far above what any of these takes on a loaded machine: a guard against a hang, not a timing.
HANG = 300
BIG = 40 << 20  # past the 1 MiB that GO streams with a data descriptor, and the 32 MiB verify inflates whole

JAVA_STREAM_READER = r"""
import java.io.*;
import java.util.zip.*;
public class StreamNames {
    public static void main(String[] args) throws Exception {
        try (ZipInputStream in = new ZipInputStream(new FileInputStream(args[0]))) {
            byte[] buffer = new byte[1 << 16];
            for (ZipEntry e; (e = in.getNextEntry()) != null;) {
                while (in.read(buffer) > 0) {}
                System.out.println(e.getName());
            }
        } catch (Exception e) {
            System.out.println("error: " + e.getMessage());
        }
    }
}
"""


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def put32(data, at, value):
    return data[:at] + struct.pack("<I", value) + data[at + 4:]


class Layout:
    """Where the records of an archive without ZIP64 lie: GO's archive of the fixture folder."""

    def __init__(self, data):
        self.data = data
        self.end = data.rindex(b"PK\x05\x06")
        self.directory = u32(data, self.end + 16)
        self.central = []  # offsets of the central headers
        at = self.directory
        while at < self.end:
            self.central.append(at)
            at += 46 + u16(data, at + 28) + u16(data, at + 30) + u16(data, at + 32)

    def name(self, i):
        at = self.central[i]
        return self.data[at + 46:at + 46 + u16(self.data, at + 28)].decode()

    def index(self, name):
        return next(i for i in range(len(self.central)) if self.name(i) == name)

    def local(self, i):
        return u32(self.data, self.central[i] + 42)

    def data_start(self, i):
        local = self.local(i)
        return local + 30 + u16(self.data, local + 26) + u16(self.data, local + 28)

    def data_end(self, i):
        return self.data_start(i) + u32(self.data, self.central[i] + 20)


def insert(data, at, blob):
    """blob inserted at offset at, every offset at or past it moved on: the central headers' and the end
    record's."""
    layout = Layout(data)
    for central in layout.central:
        if u32(data, central + 42) >= at:
            data = put32(data, central + 42, u32(data, central + 42) + len(blob))
    if layout.directory >= at:
        data = put32(data, layout.end + 16, layout.directory + len(blob))
    return data[:at] + blob + data[at:]


def local_header(name, method, crc, compressed, size, flags=0):
    encoded = name.encode()
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x21, crc, compressed, size,
                       len(encoded), 0) + encoded


def central_header(name, method, crc, compressed, size, offset, flags=0):
    encoded = name.encode()
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 20, flags, method, 0, 0x21, crc, compressed,
                       size, len(encoded), 0, 0, 0, 0, 0o100644 << 16, offset) + encoded


def end_record(entries, directory_bytes, directory_offset, comment):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, directory_bytes, directory_offset,
                       len(comment)) + comment


def raw_deflate(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def archive_of(entries, comment):
    """An archive of (name, method, stored bytes, crc, size, local offset or None) in that order: each
    entry's local header is written where it says (None: next), so entries may be made to overlap."""
    body, directory = b"", b""
    for name, method, stored, crc, size, offset in entries:
        if offset is None:
            offset = len(body)
            body += local_header(name, method, crc, len(stored), size) + stored
        directory += central_header(name, method, crc, len(stored), size, offset)
    return body + directory + end_record(len(entries), len(directory), len(body), comment)


# The hostile archives, each made from GO's archive: (what, how, the cause verify gives, whether the whole
# archive is unreadable, the entries it calls DAMAGED).


def two_end_records(good):
    """The end record names a central directory of evil.txt, the ZIP64 end record GO's own, which lies
    just before it as a reader that computes where the directory should be expects."""
    layout = Layout(good)
    comment = good[layout.end + 22:]
    evil = b"evil\n"
    body = good[:layout.directory] + local_header("evil.txt", 0, zlib.crc32(evil), len(evil), len(evil)) + evil
    evil_directory = central_header("evil.txt", 0, zlib.crc32(evil), len(evil), len(evil), layout.directory)
    evil_offset = len(body)
    own_directory = good[layout.directory:layout.end]
    own_offset = evil_offset + len(evil_directory)
    zip64_end_offset = own_offset + len(own_directory)
    count = len(layout.central)
    zip64_end = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 0x032D, 45, 0, 0, count, count, len(own_directory),
                            own_offset)
    locator = struct.pack("<IIQI", 0x07064B50, 0, zip64_end_offset, 1)
    return (body + evil_directory + own_directory + zip64_end + locator +
            end_record(1, len(evil_directory), evil_offset, comment))


def descriptor_at(good, name):
    layout = Layout(good)
    return layout.data_end(layout.index(name))


def lying_descriptor_crc(good):
    at = descriptor_at(good, "big.bin")
    assert u32(good, at) == 0x08074B50
    return put32(good, at + 4, u32(good, at + 4) ^ 1)


def lying_descriptor_sizes(good):
    at = descriptor_at(good, "big.bin")
    return put32(good, at + 12, u32(good, at + 12) + 1)


def stored_entry_holding_another(good):
    """a.txt stored, its data b.txt's local header and data, which b.txt's central entry points into."""
    layout = Layout(good)
    comment = good[layout.end + 22:]
    b = layout.index("b.txt")
    inner = good[layout.local(b):layout.data_end(b)]
    outer_header = local_header("a.txt", 0, zlib.crc32(inner), len(inner), len(inner))
    at = layout.central[b]
    b_central = good[at:at + 46 + u16(good, at + 28) + u16(good, at + 30) + u16(good, at + 32)]
    b_central = put32(b_central, 42, len(outer_header))
    directory = central_header("a.txt", 0, zlib.crc32(inner), len(inner), len(inner), 0) + b_central
    body = outer_header + inner
    return body + directory + end_record(2, len(directory), len(body), comment)


def overlap_bomb(good):
    """Each entry's deflate data quotes the next entry's local header in a stored block and ends in one
    kernel that all of them share: 100 entries of 1 MiB of zeros each in a few kilobytes."""
    comment = good[Layout(good).end + 22:]
    names = ["bomb%03d.bin" % i for i in range(100)]
    # From the last entry back: each one's local header, stored bytes and inflated bytes; an entry's
    # stored bytes are the quote of the next local header, then the next entry's stored bytes.
    headers, entries = [], []
    stored, inflated = raw_deflate(bytes(1 << 20)), bytes(1 << 20)
    for name in reversed(names):
        header = local_header(name, 8, zlib.crc32(inflated), len(stored), len(inflated))
        headers.insert(0, header)
        entries.insert(0, (name, stored, inflated))
        quote = struct.pack("<BHH", 0, len(header), len(header) ^ 0xFFFF)
        stored, inflated = quote + header + stored, header + inflated
    body = headers[0] + entries[0][1]
    directory, offset = b"", 0
    for header, (name, stored_i, inflated_i) in zip(headers, entries):
        directory += central_header(name, 8, zlib.crc32(inflated_i), len(stored_i), len(inflated_i), offset)
        offset += len(header) + 5
    return body + directory + end_record(len(entries), len(directory), len(body), comment)


def hidden_entry_in_a_gap(good):
    """A local header and data that no central entry names, between a.txt and b.txt."""
    hidden = b"hidden\n"
    blob = local_header("hidden.txt", 0, zlib.crc32(hidden), len(hidden), len(hidden)) + hidden
    layout = Layout(good)
    return insert(good, layout.local(layout.index("b.txt")), blob)


def gap_before_the_directory(good):
    return insert(good, Layout(good).directory, b"\0" * 16)


def replace_data(good, name, stored):
    """name's stored bytes replaced, its compressed size in both headers and the offsets past it moved."""
    layout = Layout(good)
    entry = layout.index(name)
    start, end, local = layout.data_start(entry), layout.data_end(entry), layout.local(entry)
    grown = len(stored) - (end - start)
    data = put32(good[:start] + stored + good[end:], local + 18, len(stored))
    end_record_at = layout.end + grown
    data = put32(data, end_record_at + 16, layout.directory + grown)
    for central in layout.central:
        at = central + grown
        if u32(data, at + 42) > local:
            data = put32(data, at + 42, u32(data, at + 42) + grown)
    return put32(data, layout.central[entry] + grown + 20, len(stored))


def deflate_ends_early(good):
    """Four bytes after a.txt's deflate stream, inside its compressed size."""
    layout = Layout(good)
    a = layout.index("a.txt")
    return replace_data(good, "a.txt", good[layout.data_start(a):layout.data_end(a)] + b"PK\x07\x08")


def deflate_past_its_size(good):
    """a.txt's data replaced by a deflate stream of 64 MiB of zeros; its recorded size kept."""
    return replace_data(good, "a.txt", raw_deflate(bytes(64 << 20)))


def more_entries_than_counted(good):
    end = Layout(good).end
    count = u16(good, end + 10)
    return good[:end + 8] + struct.pack("<HH", count - 1, count - 1) + good[end + 12:]


def bytes_after_the_end(good):
    return good + b"\0" * 8


def end_record_in_the_comment(good):
    """The comment ends in an end record of its own, which a reader that takes the last signature in
    the file's tail takes for the archive's: one that names no central directory at all."""
    end = Layout(good).end
    fake = end_record(0, 0, 0, b"")
    return good[:end + 20] + struct.pack("<H", u16(good, end + 20) + len(fake)) + good[end + 22:] + fake


CASES = [
    # what, make, cause, the whole archive unreadable, entries DAMAGED
    ("two end records naming different central directories", two_end_records,
     "its end records name different central directories", True, []),
    ("a data descriptor with a wrong CRC-32", lying_descriptor_crc,
     "its data descriptor disagrees with the central directory: CRC-32", False, ["big.bin"]),
    ("a data descriptor with wrong sizes", lying_descriptor_sizes,
     "its data descriptor disagrees with the central directory: sizes", False, ["big.bin"]),
    ("a stored entry whose data holds another entry", stored_entry_holding_another,
     "its bytes overlap another entry's", False, ["a.txt", "b.txt"]),
    ("an overlap bomb", overlap_bomb, "its bytes overlap another entry's", False,
     ["bomb%03d.bin" % i for i in range(100)]),
    ("an entry hidden in a gap between two", hidden_entry_in_a_gap,
     "bytes before its local header belong to no entry", False, ["b.txt"]),
    ("a gap before the central directory", gap_before_the_directory,
     "bytes after it, before the central directory, belong to no entry", False, []),
    ("a deflate stream that ends before its entry", deflate_ends_early,
     "its deflate data ends before its compressed size", False, ["a.txt"]),
    ("a deflate stream that inflates past its recorded size", deflate_past_its_size,
     "inflated size differs from the recorded size", False, ["a.txt"]),
    # libzip itself refuses these two.
    ("an end record that counts fewer entries than its central directory", more_entries_than_counted,
     "its central directory does not match its entries", True, []),
    ("bytes after the end record", bytes_after_the_end, "its central directory does not match its entries", True, []),
    ("an end record in the comment", end_record_in_the_comment, "its comment holds another end record", True, []),
]


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=HANG)


def central_names(path):
    """The names Python's zipfile finds through the central directory, or why it refuses."""
    try:
        with zipfile.ZipFile(path) as z:
            names = z.namelist()
            for name in names:
                z.read(name)
            return names
    except Exception as e:  # zipfile raises several kinds for damaged archives
        return "error: %s" % e


def unzip_names(path):
    """The names unzip lists, also when it warns or fails on the way."""
    done = subprocess.run(["unzip", "-Z1", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=HANG)
    return done.stdout.split() or "error: exit %d" % done.returncode


class StreamReader:
    """Java's ZipInputStream, when Java is installed: what a streaming reader sees of an archive."""

    def __init__(self, temp):
        self.java = shutil.which("java")
        if self.java:
            self.source = os.path.join(temp, "StreamNames.java")
            with open(self.source, "w") as f:
                f.write(JAVA_STREAM_READER)

    def names(self, path):
        if not self.java:
            return None
        lines = run([self.java, self.source, path]).stdout.split("\n")
        return [line for line in lines if line]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    cli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        folder = os.path.join(temp, "proj")
        os.makedirs(folder)
        write(os.path.join(folder, "a.txt"), b"alpha\n" * 100)
        write(os.path.join(folder, "b.txt"), b"bravo\n" * 100)
        write(os.path.join(folder, "big.bin"), b"".join(b"line %9d\n" % i for i in range(BIG // 15 + 1))[:BIG])
        done = run([cli, "archive", "--name", "ana", "--quiet", folder])
        assert done.returncode == 0, done.stdout
        archive = folder + ".zip"
        with open(archive, "rb") as f:
            good = f.read()
        # The fixture is GO's, and it checks whole, with the three readers too.
        done = run([cli, "verify", archive])
        if done.returncode != 0:
            failures.append("GO's archive: exit %d\n%s" % (done.returncode, done.stdout))
        streaming = StreamReader(temp)
        good_names = central_names(archive)
        if streaming.java and streaming.names(archive) != good_names:
            failures.append("GO's archive reads otherwise as a stream: %s" % streaming.names(archive))
        os.remove(archive + ".md5")  # the archive's own MD5 would call every edit changed

        disagreements = []
        for what, make, cause, unreadable, damaged in CASES:
            write(archive, make(good))
            done = run([cli, "verify", archive])
            out = done.stdout
            wanted_exit = 2 if unreadable else 1
            if done.returncode != wanted_exit or cause not in out or "OK: all" in out:
                failures.append("%s: exit %d, no \"%s\"\n%s" % (what, done.returncode, cause, out))
                continue
            if unreadable and not ("UNREADABLE: " in out and "cannot read archive" in out):
                failures.append("%s: not unreadable\n%s" % (what, out))
            for name in damaged:
                if not any(line.startswith("DAMAGED    %s  (" % name) for line in out.splitlines()):
                    failures.append("%s: %s is not DAMAGED\n%s" % (what, name, out))
            # What independent readers make of it: a reader that accepts it while another sees other
            # entries, or one refusing it, shows that the case is real.
            seen = {"zipfile": central_names(archive), "unzip": unzip_names(archive)}
            streamed = streaming.names(archive)
            if streamed is not None:
                seen["ZipInputStream"] = streamed
            shown = {reader: names if isinstance(names, str) or len(names) <= 5 else "%d entries" % len(names)
                     for reader, names in seen.items()}
            disagreements.append("%s: %s" % (what, shown))
        for line in disagreements:
            print(line)
        # The readers that disagree, where they do for certain: unzip takes the end record, zipfile the
        # ZIP64 one; a streaming reader refuses a lying descriptor and finds the entry hidden in a gap.
        write(archive, two_end_records(good))
        if "evil.txt" not in unzip_names(archive) or "evil.txt" in central_names(archive):
            failures.append("two end records: zipfile %s, unzip %s" % (central_names(archive), unzip_names(archive)))
        if streaming.java:
            for make, refused in ((lying_descriptor_crc, "CRC"), (lying_descriptor_sizes, "size")):
                write(archive, make(good))
                streamed = streaming.names(archive)
                if not any(line.startswith("error") and refused in line for line in streamed):
                    failures.append("%s: ZipInputStream accepts it: %s" % (make.__name__, streamed))
            write(archive, hidden_entry_in_a_gap(good))
            if "hidden.txt" not in streaming.names(archive):
                failures.append("the hidden entry: ZipInputStream does not find it")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
