#!/usr/bin/env python3
"""Times the tool's file work against public tools on the benchmark corpora, side by side in one run.

usage: python3 bench/compare.py [--corpus-dir DIR] [--runs N] [--bench PATH] [--cli PATH] [corpus ...]

Corpora: mixed, small, big (the default), tiny and random, made by bench/make_corpus.py --seed 1 in the
corpus folder when missing (see that script for what each holds). For each corpus it runs, RUNS times in
turn, and takes the median of each:
  - tarnwick_bench: the listing of a pick, and GO's file work (every file read once into the archive
    with its MD5, which makes the record, then both manifest files), with the peak memory;
  - zip -r -6 (Info-ZIP) and 7z a -tzip -mx=5 -mmt=2 of the corpus folder;
  - tar cf - . | pigz -6 -p 2, and find . -type f -print0 | xargs -0 md5sum, in the corpus folder;
  - on big, openssl md5 of its one file;
  - on mixed, tarnwick-cli verify of the corpus's archive beside unzip -t and 7z t -mmt=2 on the same
    archive, and of the folder beside md5sum -c on the same manifest with forward slashes;
  - on mixed and big, tarnwick-cli archive with and without --recovery 5; on big, protect of the archive
    beside par2 create -r5, and repair of 20 damaged places (4% of its slices) beside par2 repair of the
    same damage.
The corpus folder is only read: the tool picks each corpus through a link in a temporary folder, where
its archives and outputs are written and removed. Then it prints the medians and each ratio against
its limit. A regression threshold is a level the code has reached: the exit status is 1 when one is
over. A goal is a level the code is to reach: it is reported, and an OVER goal does not change the exit
status. bench/floor_table.py sets the tool beside its floor on pinned cores, with this script's parts.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from make_corpus import add_corpora_argument, check_corpora

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SEED = 1

REGRESSION = "regression threshold"
GOAL = "goal"

# (kind, title, numerator, denominator or None for a value in its own unit, limit per corpus)
LIMITS = [
    # GO's file work deflates on both cores with libdeflate where Info-ZIP uses one: it came to 0.33 of
    # zip on mixed, 0.46 on small and 0.30 on big. The limits keep a change from giving that back.
    (REGRESSION, "GO file work / zip -r -6", "go_file_work", "zip", {"mixed": 0.35, "small": 0.5, "big": 0.7}),
    # pigz is the public deflate that uses both cores; GO's work, with its MD5s and manifests besides,
    # came to 0.60 of it on a tar of mixed and 0.65 on big, where large files' chunks are deflated by
    # libdeflate and joined.
    (REGRESSION, "GO file work / pigz -6 -p 2 (tar)", "go_file_work", "pigz", {"mixed": 1.0, "big": 0.8}),
    # The listing hashes files on both cores, md5sum on one: it came to 0.47 on mixed and 0.59 on small,
    # where opening 20,000 files costs more than hashing them.
    (REGRESSION, "listing / md5sum", "listing", "md5sum", {"mixed": 0.6, "small": 1.0}),
    # Peak memory is bounded by the archive limits, whatever the files' sizes: 152 MiB on mixed,
    # 39 on small and 77 on big so far. A file's size or the number of files must not raise it.
    (REGRESSION, "peak memory (MiB)", "peak_memory_mib", None, {"mixed": 300, "small": 300, "big": 300}),
    # One file's MD5 cannot be split across cores, so on big this asks for an MD5 much faster than
    # md5sum's own; it came to 0.89. The OpenSSL goal below is the limit that can be reached.
    (GOAL, "listing / md5sum", "listing", "md5sum", {"big": 0.6}),
    # The goals below come from making GO faster than pigz everywhere. pigz only deflates and sums
    # CRC-32; GO also hashes every file, once, from the same read, so at these ratios the hashing hides
    # behind the deflating. On tiny the cost is per file, not per byte.
    (GOAL, "GO file work / pigz -6 -p 2 (tar)", "go_file_work", "pigz",
     {"mixed": 0.5, "small": 0.6, "big": 0.5, "tiny": 0.9}),
    # A pick of 200,000 tiny files is all opening and reading: with both cores at it, well under md5sum's.
    (GOAL, "listing / md5sum", "listing", "md5sum", {"tiny": 0.6}),
    # The listing of big is one MD5 of one file: as fast as OpenSSL's, with 5% for reading and the walk.
    (GOAL, "listing / openssl md5", "listing", "openssl_md5", {"big": 1.05}),
    # Random data goes into stored blocks, which need only a CRC-32 and a copy, on both cores. GO's work
    # is then the files' MD5s and the archive's own, taken while it is written, on threads of their own:
    # its floor is that one stream over the whole archive.
    (GOAL, "GO file work / md5sum", "go_file_work", "md5sum", {"random": 1.3}),
    # Memory must not grow with the number of files (tiny) or with the files' sizes (random).
    (GOAL, "peak memory (MiB)", "peak_memory_mib", None, {"tiny": 300, "random": 300}),
    # verify inflates and hashes entries on both cores where unzip and 7-Zip test on one; it also takes
    # every entry's MD5 and the archive's own, which they do not.
    (GOAL, "verify archive / unzip -t", "verify_archive", "unzip_t", {"mixed": 0.6}),
    (GOAL, "verify archive / 7z t -mmt=2", "verify_archive", "7z_t", {"mixed": 1.0}),
    # The folder's files hashed on both cores against md5sum -c on one.
    (GOAL, "verify folder / md5sum -c", "verify_folder", "md5sum_c", {"mixed": 0.6}),
    # Recovery data made in GO's one pass, from the archive's bytes as they are written: its slices'
    # MD5s, CRCs and Reed-Solomon sums ride on the cores GO leaves free.
    (GOAL, "GO --recovery 5 / GO", "go_recovery", "go", {"mixed": 1.15, "big": 1.15}),
    # par2cmdline multiplies without SIMD and in 2000 blocks; protect checks the archive by its
    # manifest's MD5 in the same read that makes the recovery data.
    (GOAL, "protect --recovery 5 / par2 create -r5", "protect", "par2_create", {"big": 0.1}),
    (GOAL, "repair (4% damaged) / par2 repair", "repair", "par2_repair", {"big": 0.5}),
]

SHOWN = ("listing", "archive", "manifests", "go_file_work",
         "zip", "7z", "pigz", "md5sum", "openssl_md5",
         "verify_archive", "unzip_t", "7z_t", "verify_folder", "md5sum_c",
         "go", "go_recovery", "protect", "par2_create", "repair", "par2_repair")
# The corpora on which the checks of tarnwick-cli verify are timed.
VERIFIED = ("mixed",)
# The corpora on which recovery data is timed: GO with and without it, and on big protect and repair
# beside par2cmdline's create and repair of the same archive.
RECOVERED = ("mixed", "big")
PROTECTED = ("big",)


def seconds(command, cwd):
    """Runs a command (a shell pipeline when a string, failing if any part fails) and times it."""
    if isinstance(command, str):
        command = ["bash", "-o", "pipefail", "-c", command]
    start = time.monotonic()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def pick_folder(corpus_dir, corpus, scratch):
    """A folder in scratch holding a link to the corpus, to pick the corpus through: GO writes its archive
    and manifests beside the folder picked, so they land in scratch, never in the corpus folder, which
    may be shared. Returns the folder that holds the link."""
    picks = os.path.join(scratch, "picks")
    os.makedirs(picks, exist_ok=True)
    link = os.path.join(picks, corpus)
    if not os.path.islink(link):
        os.symlink(os.path.join(corpus_dir, corpus), link)
    return picks


def remove_go_outputs(folder, corpus):
    """The archive and manifests that GO of the corpus wrote into folder."""
    for suffix in (".zip", ".md5", ".zip.md5"):
        output = os.path.join(folder, corpus + suffix)
        if os.path.exists(output):
            os.remove(output)


def bench_values(out):
    """A bench program's output, lines of a name and a number, as numbers: seconds per step, and the peak
    memory in MiB where it is given."""
    values = {key: float(value) for key, value in re.findall(r"^(\w+) ([\d.-]+)$", out, re.M)}
    if "peak_memory_kib" in values:
        values["peak_memory_mib"] = values.pop("peak_memory_kib") / 1024
    return values


def run_bench(bench, corpus_dir, corpus):
    """The bench driver's seconds per step and peak memory; its archive and manifests are removed."""
    try:
        out = subprocess.run([bench, corpus], cwd=corpus_dir, check=True, capture_output=True, text=True).stdout
    finally:
        remove_go_outputs(corpus_dir, corpus)
    return bench_values(out)


def ensure_corpus(corpus_dir, corpus):
    """Makes the corpus when missing and returns its digest line. The generator names a corpus folder
    only once it is complete, so a folder that is there is a whole corpus."""
    if not os.path.isdir(os.path.join(corpus_dir, corpus)):
        subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), "--seed", str(SEED),
                        "--out", corpus_dir, corpus], check=True, stdout=subprocess.DEVNULL)
    digests = os.path.join(corpus_dir, "corpus_digests.txt")
    if os.path.exists(digests):
        with open(digests, encoding="utf-8") as lines:
            for line in lines:
                if line.startswith(f"corpus={corpus} "):
                    return line.strip()
    return f"corpus={corpus} (no digest recorded)"


def time_tools(corpus_dir, corpus, scratch):
    """One run of each public tool over the corpus, in seconds."""
    folder = os.path.join(corpus_dir, corpus)
    out = os.path.join(scratch, "out.zip")
    times = {"zip": seconds(["zip", "-r", "-6", "-q", out, corpus], corpus_dir)}
    os.remove(out)
    times["7z"] = seconds(["7z", "a", "-tzip", "-mx=5", "-mmt=2", out, corpus], corpus_dir)
    os.remove(out)
    times["pigz"] = seconds(f"tar cf - . | pigz -6 -p 2 > '{scratch}/out.tgz'", folder)
    os.remove(os.path.join(scratch, "out.tgz"))
    times["md5sum"] = seconds("find . -type f -print0 | xargs -0 md5sum", folder)
    if corpus == "big":
        times["openssl_md5"] = seconds("find . -type f -print0 | xargs -0 openssl md5", folder)
    return times


def time_verify(cli, corpus_dir, corpus, scratch, runs):
    """tarnwick-cli verify of the corpus's archive and folder, each run beside unzip -t, 7z t and md5sum -c
    on the same archive and the same manifest (forward slashes, as md5sum reads it). The archive and
    manifests are made once by tarnwick-cli archive, outside the timing, and removed afterwards."""
    samples = {}
    subprocess.run([cli, "archive", "--quiet", "--name", "bench", corpus], cwd=corpus_dir, check=True,
                   stdout=subprocess.DEVNULL)
    try:
        manifest = os.path.join(scratch, "md5sum.txt")
        with open(os.path.join(corpus_dir, corpus + ".md5"), encoding="utf-8", newline="") as lines, \
                open(manifest, "w", encoding="utf-8") as out:
            for line in filter(None, lines.read().split("\r\n")):
                md5, starred = line.split(" ", 1)
                out.write(f"{md5}  {starred[2:].replace(chr(92), '/')}\n")
        archive = corpus + ".zip"
        for _ in range(runs):
            for key, command in (("verify_archive", [cli, "verify", archive]),
                                 ("unzip_t", ["unzip", "-tq", archive]),
                                 ("7z_t", ["7z", "t", "-mmt=2", archive]),
                                 ("verify_folder", [cli, "verify", corpus]),
                                 ("md5sum_c", ["md5sum", "-c", "--quiet", manifest])):
                samples.setdefault(key, []).append(seconds(command, corpus_dir))
    finally:
        remove_go_outputs(corpus_dir, corpus)
    return samples


def spoil_slices(path, count):
    """Flips one byte in each of count places spread evenly over the file: the same damage for both
    repairs, count slices of our 500 (20 is 4% of the archive rebuilt) and as many blocks of par2's."""
    size = os.path.getsize(path)
    with open(path, "r+b") as archive:
        for k in range(count):
            archive.seek(size * (2 * k + 1) // (2 * count))
            byte = archive.read(1)
            archive.seek(-1, os.SEEK_CUR)
            archive.write(bytes([byte[0] ^ 0xFF]))


def time_recovery(cli, corpus_dir, corpus, runs):
    """tarnwick-cli archive with and without --recovery 5, in turn; on the corpora in PROTECTED, protect
    of the archive beside par2 create -r5 of it, and the repair of 4% of the slices damaged beside par2
    repair with its own set. Every output is removed afterwards."""
    samples = {}
    made = lambda name: os.path.join(corpus_dir, name)
    archive = corpus + ".zip"

    def remove_outputs():
        for name in os.listdir(corpus_dir):
            if name.startswith(corpus + ".") or name.startswith("bench-par2."):
                os.remove(made(name))

    try:
        for _ in range(runs):
            for key, extra in (("go", []), ("go_recovery", ["--recovery", "5"])):
                remove_outputs()
                samples.setdefault(key, []).append(
                    seconds([cli, "archive", "--quiet", "--name", "bench"] + extra + [corpus], corpus_dir))
        if corpus in PROTECTED:
            for _ in range(runs):
                remove_outputs()
                subprocess.run([cli, "archive", "--quiet", "--name", "bench", corpus], cwd=corpus_dir, check=True,
                               stdout=subprocess.DEVNULL)
                good = made(archive + ".good")
                shutil.copyfile(made(archive), good)
                samples.setdefault("protect", []).append(seconds([cli, "protect", archive], corpus_dir))
                samples.setdefault("par2_create", []).append(
                    seconds(["par2", "create", "-q", "-r5", "bench-par2.par2", archive], corpus_dir))
                spoil_slices(made(archive), 20)
                samples.setdefault("repair", []).append(seconds([cli, "repair", archive], corpus_dir))
                shutil.copyfile(good, made(archive))
                spoil_slices(made(archive), 20)
                samples.setdefault("par2_repair", []).append(
                    seconds(["par2", "repair", "-q", "bench-par2.par2"], corpus_dir))
    finally:
        remove_outputs()
    return samples


def report(corpus, runs, medians):
    """Prints the medians and the limits; returns whether a regression threshold is over."""
    print(f"== {corpus} (median of {runs})")
    for key in SHOWN:
        if key in medians:
            print(f"  {key:18} {medians[key]:8.3f} s")
    print(f"  {'peak memory':18} {medians['peak_memory_mib']:8.1f} MiB")
    regressed = False
    for kind, title, numerator, denominator, limits in LIMITS:
        if corpus not in limits or (denominator and denominator not in medians):
            continue
        value = medians[numerator] / medians[denominator] if denominator else medians[numerator]
        over = value > limits[corpus]
        regressed |= over and kind == REGRESSION
        print(f"  {title:36} {value:7.2f} (at most {limits[corpus]}, {kind}) {'OVER' if over else 'ok'}")
    return regressed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus-dir", default=os.path.join(ROOT, "build", "corpus"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "tarnwick_bench"))
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "src", "cli", "tarnwick-cli"))
    add_corpora_argument(parser)
    args = parser.parse_args()
    check_corpora(parser, args.corpora)
    for tool in ("zip", "7z", "md5sum", "pigz", "tar", "openssl", "unzip", "par2"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install zip unzip p7zip-full pigz openssl par2")
    for program in (args.bench, args.cli):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build it with ninja -C build tarnwick_bench tarnwick-cli")
    bench = os.path.abspath(args.bench)
    cli = os.path.abspath(args.cli)
    corpus_dir = os.path.abspath(args.corpus_dir)
    os.makedirs(corpus_dir, exist_ok=True)

    regressed = False
    for corpus in args.corpora:
        print(ensure_corpus(corpus_dir, corpus), flush=True)
        samples = {}
        scratch = tempfile.mkdtemp(prefix="tarnwick-bench-")
        try:
            picks = pick_folder(corpus_dir, corpus, scratch)
            for _ in range(args.runs):
                measured = run_bench(bench, picks, corpus)
                measured.update(time_tools(corpus_dir, corpus, scratch))
                for key, value in measured.items():
                    samples.setdefault(key, []).append(value)
            if corpus in VERIFIED:
                samples.update(time_verify(cli, picks, corpus, scratch, args.runs))
            if corpus in RECOVERED:
                samples.update(time_recovery(cli, picks, corpus, args.runs))
        finally:
            shutil.rmtree(scratch)
        medians = {key: statistics.median(values) for key, values in samples.items()}
        regressed |= report(corpus, args.runs, medians)
        sys.stdout.flush()
    return 1 if regressed else 0


if __name__ == "__main__":
    sys.exit(main())
