#!/usr/bin/env python3
"""Makes the benchmark corpora: folders of the same bytes for the same seed, from Python alone.

usage: bench/make_corpus.py [--seed N] [--out DIR] [--force] [corpus ...]

Corpora (default: mixed small big):
  mixed   256 MiB in 242 files in nested folders (depth <= 4): prose, log lines, C and Python source,
          CSV, already compressed data (zlib streams of generated text) and random data; sizes from
          1 KiB to 32 MiB, most small, a few large; some Chinese file and folder names.
  small   20,000 text files of 1-8 KiB in 200 nested folders.
  big     one 1 GiB file of 1 MiB blocks, half text, half random, in shuffled order.
  tiny    200,000 files of 0-100 bytes in 200 nested folders.
  random  2 GiB of random bytes in 8 files.

Each corpus is made in OUT/.NAME.partial and renamed to OUT/NAME when complete, so a folder named
after a corpus is always a whole one; an existing one is kept unless --force. Files and folders get
fixed modification times, so archives of a corpus differ only where the archiver's own output does.

A SHA-256 per corpus (over each file's path, size and SHA-256, in path order) is printed and kept in
OUT/corpus_digests.txt, one line per corpus, to check "same bytes" across runs and machines. The
compressed files of mixed come from the zlib library Python uses; its version is on mixed's line, since
another zlib may compress the same text to other bytes.
"""
import argparse
import hashlib
import os
import shutil
import sys
import time
import zlib

from corpus_text import KINDS, TextPools
from seeded import Draws, MiB, random_block, random_bytes

KiB = 1024
BASE_TIME = 1709251200  # 2024-03-01 00:00:00 UTC: every file and folder time lies in the year after
CORPORA = ("mixed", "small", "big", "tiny", "random")


def add_corpora_argument(parser):
    """The corpora to work on, as the positional arguments of parser: mixed, small and big unless named."""
    parser.add_argument("corpora", nargs="*", default=["mixed", "small", "big"], metavar="corpus",
                        help=f"any of {', '.join(CORPORA)}")


def check_corpora(parser, names):
    for name in names:
        if name not in CORPORA:
            parser.error(f"unknown corpus {name!r}: the corpora are {', '.join(CORPORA)}")
DIGESTS_FILE = "corpus_digests.txt"

FOLDER_NAMES = ["src", "docs", "data", "assets", "build", "reports", "lib", "logs", "backup", "2023",
                "2024_Q1", "images", "config", "test", "vendor", "archive", "misc", "export"]
CHINESE_FOLDER_NAMES = ["资料", "图片", "项目文档", "合同", "财务报表", "会议纪要", "设计稿", "备份", "日志",
                        "客户资料", "年度总结", "素材"]

# text kind -> (name stems, extensions)
TEXT_NAMES = {
    "prose": (["readme", "notes", "说明", "需求文档", "会议记录"], [".txt", ".md"]),
    "log": (["access", "server", "日志", "worker"], [".log"]),
    "c": (["main", "utils", "parser", "zip_writer", "驱动"], [".c", ".h"]),
    "python": (["tools", "report", "import_data", "清洗脚本"], [".py"]),
    "csv": (["export", "orders", "数据导出", "客户名单"], [".csv"]),
}
COMPRESSED_NAMES = (["backup", "bundle", "备份包", "logs"], [".zz", ".pack", ".dat"])
RANDOM_NAMES = (["IMG", "DSC", "video", "照片", "扫描件", "截图"], [".jpg", ".png", ".mp4", ".zip", ".7z"])

# mixed: share of the bytes per content; text-like half, already compressed a fifth, random the rest
MIXED_SHARES = {"prose": 0.10, "log": 0.12, "c": 0.10, "python": 0.08, "csv": 0.10,
                "compressed": 0.20, "random": 0.30}


def file_time(draws):
    return BASE_TIME + draws.integer(0, 365 * 86400)


def make_folders(draws, count, max_depth, chinese_share):
    """`count` distinct relative folder paths, each at most `max_depth` deep, parents listed first."""
    folders, taken = [], set()
    while len(folders) < count:
        parent = draws.pick([""] + folders)
        if parent.count("/") + 1 >= max_depth and parent:
            continue
        name = draws.pick(CHINESE_FOLDER_NAMES if draws.chance(chinese_share) else FOLDER_NAMES)
        if draws.chance(0.3):
            name += f"_{draws.integer(1, 99):02d}"
        path = f"{parent}/{name}" if parent else name
        if path not in taken:
            taken.add(path)
            folders.append(path)
    return folders


def file_name(draws, folder, names, number, width):
    stems, extensions = names
    name = f"{draws.pick(stems)}_{number:0{width}d}{draws.pick(extensions)}"
    return f"{folder}/{name}" if folder else name


class CorpusWriter:
    """Writes one corpus into its partial folder and keeps what its digest is made of."""

    def __init__(self, out, name, seed):
        self.name, self.seed = name, seed
        self.final = os.path.join(out, name)
        self.root = os.path.join(out, f".{name}.partial")
        if os.path.lexists(self.root):  # left by an interrupted run of ours
            shutil.rmtree(self.root)
        os.makedirs(self.root)
        self.files = []  # (relative path, size, sha256)
        self.started = time.monotonic()

    def make_folders(self, folders):
        for folder in folders:
            os.makedirs(os.path.join(self.root, folder))

    def write(self, path, blocks, mtime):
        """Writes a file from an iterable of byte blocks, so a large file never sits whole in memory."""
        full = os.path.join(self.root, path)
        sha, size = hashlib.sha256(), 0
        with open(full, "wb") as out:
            for block in blocks:
                out.write(block)
                sha.update(block)
                size += len(block)
        os.utime(full, (mtime, mtime))
        self.files.append((path, size, sha.digest()))

    def finish(self, folders, draws, notes=""):
        """Dates the folders (deepest first, as writing into a folder changes its time), names the
        corpus and returns its digest line."""
        for folder in sorted(folders, key=lambda f: -f.count("/")):
            mtime = file_time(draws)
            os.utime(os.path.join(self.root, folder), (mtime, mtime))
        os.utime(self.root, (BASE_TIME, BASE_TIME))
        if os.path.lexists(self.final):  # only with --force; checked before any work began
            shutil.rmtree(self.final)
        os.rename(self.root, self.final)
        corpus_sha = hashlib.sha256()
        for path, size, sha in sorted(self.files, key=lambda f: f[0].encode()):
            corpus_sha.update(path.encode() + b"\0" + size.to_bytes(8, "little") + sha)
        total = sum(size for _, size, _ in self.files)
        seconds = time.monotonic() - self.started
        print(f"{self.name}: {len(self.files)} files, {total / MiB:.1f} MiB in {seconds:.1f} s", file=sys.stderr)
        return (f"corpus={self.name} seed={self.seed} files={len(self.files)} bytes={total}{notes} "
                f"sha256={corpus_sha.hexdigest()}")


def fit_sizes(raw, budget, lowest, highest):
    """Scales sizes to add up to `budget` exactly, each kept between lowest and highest."""
    impossible = ValueError(f"{len(raw)} files cannot hold {budget} bytes between {lowest} and {highest} each")
    if not len(raw) * lowest <= budget <= len(raw) * highest:
        raise impossible
    sizes = list(raw)
    fixed = set()
    while True:  # scale the free sizes; pin those that cross a bound; repeat until none crosses
        free = [i for i in range(len(sizes)) if i not in fixed]
        if not free:
            raise impossible
        room = budget - sum(sizes[i] for i in fixed)
        scale = room / sum(raw[i] for i in free)
        crossed = False
        for i in free:
            sizes[i] = int(raw[i] * scale)
            if not lowest <= sizes[i] <= highest:
                sizes[i] = min(highest, max(lowest, sizes[i]))
                fixed.add(i)
                crossed = True
        if not crossed:
            break
    sizes[min(free, key=lambda i: sizes[i])] += budget - sum(sizes)  # the few bytes rounding left over
    return sizes


def mixed_contents(sizes):
    """Gives each size a content so that each content's bytes come close to its share: largest files
    first, each to the content furthest below its share."""
    total = sum(sizes)
    left = {content: share * total for content, share in MIXED_SHARES.items()}
    contents = [None] * len(sizes)
    for i in sorted(range(len(sizes)), key=lambda i: -sizes[i]):
        content = max(left, key=lambda c: left[c])
        contents[i] = content
        left[content] -= sizes[i]
    return contents


def compressed_bytes(seed, pools, draws, size):
    """`size` bytes of one after another zlib stream of 256 KiB of text, the last cut short."""
    parts, made = [], 0
    while made < size:
        stream = zlib.compress(pools.take(draws, draws.pick(KINDS), 256 * KiB), 6)
        parts.append(stream)
        made += len(stream)
    return b"".join(parts)[:size]


def make_mixed(out, seed, pools):
    corpus = CorpusWriter(out, "mixed", seed)
    draws = Draws(seed, "mixed")
    # one file at the top of the range, twelve large ones filling what the 229 small ones leave
    small = [draws.log_uniform(1 * KiB, 2 * MiB) for _ in range(229)]
    large = fit_sizes([draws.log_uniform(4 * MiB, 32 * MiB) for _ in range(12)],
                      256 * MiB - 32 * MiB - sum(small), 1 * MiB, 32 * MiB)
    sizes = [32 * MiB] + large + small
    contents = mixed_contents(sizes)
    order = list(range(len(sizes)))
    draws.shuffle(order)
    folders = make_folders(draws, 40, 4, 0.35)
    corpus.make_folders(folders)
    for number, i in enumerate(order):
        size, content = sizes[i], contents[i]
        folder = draws.pick([""] + folders)
        if content == "random":
            path = file_name(draws, folder, RANDOM_NAMES, number, 4)
            data = random_bytes(seed, f"mixed {number}", size)
        elif content == "compressed":
            path = file_name(draws, folder, COMPRESSED_NAMES, number, 4)
            data = compressed_bytes(seed, pools, draws, size)
        else:
            path = file_name(draws, folder, TEXT_NAMES[content], number, 4)
            data = pools.take(draws, content, size)
        corpus.write(path, [data], file_time(draws))
    return corpus.finish(folders, draws, f" zlib={zlib.ZLIB_RUNTIME_VERSION}")


def make_many_text_files(out, seed, pools, name, count, lowest, highest):
    """`count` text files of lowest to highest bytes, spread over 200 nested folders."""
    corpus = CorpusWriter(out, name, seed)
    draws = Draws(seed, name)
    folders = make_folders(draws, 200, 4, 0.2)
    corpus.make_folders(folders)
    width = len(str(count - 1))
    for number in range(count):
        kind = draws.pick(KINDS)
        size = draws.integer(lowest, highest)
        path = file_name(draws, draws.pick(folders), TEXT_NAMES[kind], number, width)
        corpus.write(path, [pools.take(draws, kind, size)], file_time(draws))
    return corpus.finish(folders, draws)


def make_big(out, seed, pools):
    corpus = CorpusWriter(out, "big", seed)
    draws = Draws(seed, "big")
    is_text = [True] * 512 + [False] * 512
    draws.shuffle(is_text)
    blocks = (pools.take(draws, draws.pick(KINDS), MiB) if text else random_block(seed, "big", index)
              for index, text in enumerate(is_text))
    corpus.write("big_1GiB_混合数据.bin", blocks, BASE_TIME)
    return corpus.finish([], draws)


def make_random(out, seed, _pools):
    corpus = CorpusWriter(out, "random", seed)
    draws = Draws(seed, "random")
    for number in range(8):
        blocks = (random_block(seed, f"random {number}", index) for index in range(256))
        corpus.write(f"random_{number}.bin", blocks, file_time(draws))
    return corpus.finish([], draws)


MAKERS = {
    "mixed": make_mixed,
    "small": lambda out, seed, pools: make_many_text_files(out, seed, pools, "small", 20000, 1 * KiB, 8 * KiB),
    "big": make_big,
    "tiny": lambda out, seed, pools: make_many_text_files(out, seed, pools, "tiny", 200000, 0, 100),
    "random": make_random,
}


def keep_digest(out, line):
    """Puts a corpus's line into the digests file in place of any earlier line for that corpus."""
    path = os.path.join(out, DIGESTS_FILE)
    corpus = line.split()[0]
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as digests:
            lines = [kept for kept in digests.read().splitlines() if kept and kept.split()[0] != corpus]
    with open(path, "w", encoding="utf-8") as digests:
        digests.write("\n".join(sorted(lines + [line])) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=".", help="folder the corpus folders are made in")
    parser.add_argument("--force", action="store_true", help="replace a corpus folder that exists")
    add_corpora_argument(parser)
    args = parser.parse_args()
    check_corpora(parser, args.corpora)
    for name in args.corpora:
        if os.path.lexists(os.path.join(args.out, name)) and not args.force:
            sys.exit(f"{os.path.join(args.out, name)} exists: use --force to replace it")
    os.makedirs(args.out, exist_ok=True)
    pools = TextPools(args.seed)
    for name in dict.fromkeys(args.corpora):
        line = MAKERS[name](args.out, args.seed, pools)
        keep_digest(args.out, line)
        print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
