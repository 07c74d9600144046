#!/usr/bin/env python3
"""Archives a folder of small files that deflate into literal-only and one-distance blocks, with the
console program under test, and checks that every dynamic Huffman block of every entry declares complete
codes: the code-length code, the literal/length code and the distance code each have a Kraft sum of
exactly 1. Windows' own extractor (Explorer's compressed folders) refuses an entry holding a block with an
incomplete code, such as the empty distance code of a block without back-references, although zlib,
Info-ZIP, 7-Zip and Python accept it; so this reads the deflate streams itself, block by block, sharing
nothing with the writer's deflate library. Each file's content is also read back with Python's zipfile,
unzip and 7z.

usage: deflate_codes.py [--windows-drive Z:] CLI [ARG...]
  CLI ARG...       the console program, e.g. build/src/cli/tarnwick-cli, or wine ...\\tarnwick-cli.exe
  --windows-drive  hand the folder to the program as a path on that Wine drive (Z: maps /)
Exit status 0 when every check passes.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The table of files. The notes, the sentence, the CSV line and the numbers deflate into blocks without
# back-references, which libdeflate before 1.19 writes with an empty distance code; the others are the
# other forms an entry's stream takes: matches at one distance, stored blocks, the empty stream.
CJK_NOTES = [
    "归档说明：本文件夹收存第一季度的会议纪要和预算表。",
    "请于月底前交回借阅的档案，逾期将通知所在部门负责人。",
    "张三、李四负责扫描，王五校对页码并登记编号。",
    "此盒资料含合同原件六份，复印件另存于二号柜。",
]


def number_lines(first, last):
    return "".join(f"{n}\n" for n in range(first, last + 1)).encode("ascii")


def fixture_files():
    rng = random.Random(26)
    files = {f"note{i}.txt": text.encode("utf-8") for i, text in enumerate(CJK_NOTES)}
    files["sentence.txt"] = b"The quick brown fox jumps over the lazy dog, then rests."
    files["list.csv"] = b"name,size,md5\nreport.docx,20480,9f9f90dbe3e5ee1218c86b8839db1995\n"
    files["palette.bin"] = bytes(rng.choice((0x10, 0xE0)) for _ in range(96))
    files["numbers.txt"] = number_lines(1, 20000)
    files["repeated.bin"] = b"a" * 5000
    files["random.bin"] = rng.randbytes(300)
    files["empty.txt"] = b""
    # Past 1 MiB a file is deflated in 1 MiB chunks on all cores and the chunks joined.
    files["large.txt"] = number_lines(1, 3_800_000)
    return files


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0  # in bits

    def peek(self, count):
        start = self.pos >> 3
        word = int.from_bytes(self.data[start:start + 4], "little")
        return (word >> (self.pos & 7)) & ((1 << count) - 1)

    def bits(self, count):
        if self.pos + count > len(self.data) * 8:
            raise ValueError("the stream ends inside a block")
        value = self.peek(count)
        self.pos += count
        return value

    def align(self):
        self.pos = (self.pos + 7) & ~7


def kraft_complete(lengths):
    """True when the nonzero code lengths fill the code space exactly."""
    return sum(1 << (15 - length) for length in lengths if length) == 1 << 15


class Decoder:
    """A canonical Huffman decoder by table lookup on the next max_length bits."""

    def __init__(self, lengths):
        self.max_length = max(lengths, default=0)
        if self.max_length == 0:
            self.table = None
            return
        self.table = [None] * (1 << self.max_length)
        code = 0
        for length in range(1, self.max_length + 1):
            for symbol, symbol_length in enumerate(lengths):
                if symbol_length != length:
                    continue
                reversed_code = int(f"{code:0{length}b}"[::-1], 2)
                for fill in range(reversed_code, len(self.table), 1 << length):
                    self.table[fill] = (symbol, length)
                code += 1
            code <<= 1

    def decode(self, reader):
        entry = self.table[reader.peek(self.max_length)] if self.table else None
        if entry is None:
            raise ValueError("a code that the block's Huffman code does not hold")
        reader.pos += entry[1]
        return entry[0]


LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DISTANCE_EXTRA = [0, 0, 0, 0] + [n // 2 for n in range(2, 28)]
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
FIXED_LITERALS = Decoder([8] * 144 + [9] * 112 + [7] * 24 + [8] * 8)
FIXED_DISTANCES = Decoder([5] * 30)


def read_dynamic_header(reader):
    """Reads a dynamic block's codes; returns their decoders and the faults of its code lengths."""
    literal_count = reader.bits(5) + 257
    distance_count = reader.bits(5) + 1
    code_length_count = reader.bits(4) + 4
    code_length_lengths = [0] * 19
    for index in range(code_length_count):
        code_length_lengths[CODE_LENGTH_ORDER[index]] = reader.bits(3)
    code_lengths = Decoder(code_length_lengths)
    lengths = []
    while len(lengths) < literal_count + distance_count:
        symbol = code_lengths.decode(reader)
        if symbol < 16:
            lengths.append(symbol)
        elif symbol == 16:
            lengths += [lengths[-1]] * (3 + reader.bits(2))
        elif symbol == 17:
            lengths += [0] * (3 + reader.bits(3))
        else:
            lengths += [0] * (11 + reader.bits(7))
    literal_lengths, distance_lengths = lengths[:literal_count], lengths[literal_count:]
    faults = [name for name, code in (("code-length", code_length_lengths), ("literal/length", literal_lengths),
                                      ("distance", distance_lengths)) if not kraft_complete(code)]
    return Decoder(literal_lengths), Decoder(distance_lengths), faults


def skip_symbols(reader, literals, distances):
    """Reads a Huffman block's symbols up to its end-of-block code, only to find where the block ends."""
    while True:
        symbol = literals.decode(reader)
        if symbol == 256:
            return
        if symbol > 256:
            reader.bits(LENGTH_EXTRA[symbol - 257])
            reader.bits(DISTANCE_EXTRA[distances.decode(reader)])


def incomplete_blocks(stream):
    """The faults of a raw deflate stream's dynamic blocks, one text per faulty block."""
    reader = BitReader(stream)
    faults = []
    block = 0
    while True:
        final = reader.bits(1)
        kind = reader.bits(2)
        if kind == 0:
            reader.align()
            length = reader.bits(16)
            reader.bits(16)
            reader.pos += 8 * length
        elif kind == 1:
            skip_symbols(reader, FIXED_LITERALS, FIXED_DISTANCES)
        elif kind == 2:
            literals, distances, codes = read_dynamic_header(reader)
            if codes:
                faults.append(f"block {block}: incomplete {', '.join(codes)} code")
            skip_symbols(reader, literals, distances)
        else:
            raise ValueError(f"block {block} has the reserved type 3")
        block += 1
        if final:
            return faults


def raw_stream(archive_file, info):
    archive_file.seek(info.header_offset)
    header = archive_file.read(30)
    name_length = int.from_bytes(header[26:28], "little")
    extra_length = int.from_bytes(header[28:30], "little")
    archive_file.seek(info.header_offset + 30 + name_length + extra_length)
    return archive_file.read(info.compress_size)


def extracted_by(command, archive, target):
    os.makedirs(target)
    subprocess.run(command + [archive], cwd=target, check=True, stdout=subprocess.DEVNULL)
    return target


def main():
    args = sys.argv[1:]
    drive = None
    if args[:1] == ["--windows-drive"]:
        drive, args = args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    work = tempfile.mkdtemp(prefix="deflate_codes_")
    try:
        folder = os.path.join(work, "notes")
        os.makedirs(folder)
        files = fixture_files()
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        shown = drive + folder.replace("/", "\\") if drive else folder
        subprocess.run(args + ["archive", "--name", "tester", "--quiet", shown], check=True,
                       stdout=subprocess.DEVNULL)
        archive = folder + ".zip"

        failures = []
        readers = {
            "unzip": extracted_by(["unzip", "-qq"], archive, os.path.join(work, "unzip")),
            "7z": extracted_by(["7z", "x", "-bso0", "-bsp0"], archive, os.path.join(work, "7z")),
        }
        with zipfile.ZipFile(archive) as zipped, open(archive, "rb") as archive_file:
            names = [info.filename for info in zipped.infolist()]
            if sorted(names) != sorted(files):
                failures.append(f"the archive holds {sorted(names)}, not {sorted(files)}")
            for info in zipped.infolist():
                if info.compress_type != zipfile.ZIP_DEFLATED:
                    failures.append(f"{info.filename}: method {info.compress_type}, not deflate")
                    continue
                failures += [f"{info.filename}: {fault}"
                             for fault in incomplete_blocks(raw_stream(archive_file, info))]
                expected = files.get(info.filename)
                if zipped.read(info) != expected:
                    failures.append(f"{info.filename}: zipfile reads other bytes")
                for reader, target in readers.items():
                    with open(os.path.join(target, info.filename), "rb") as extracted:
                        if extracted.read() != expected:
                            failures.append(f"{info.filename}: {reader} extracts other bytes")
        for failure in failures:
            print(failure)
        print(f"{len(files)} entries read block by block; {len(failures)} faults")
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
