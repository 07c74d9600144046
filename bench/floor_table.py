#!/usr/bin/env python3
"""Sets the tool beside its floor and its peers on the benchmark corpora, on pinned cores, in one run.

usage: python3 bench/floor_table.py [--corpus-dir DIR] [--cores 2,4] [--runs N] [--first-cpu K]
                                    [--scratch DIR] [--bench PATH] [--cli PATH] [--floor PATH] [corpus ...]

Corpora: mixed, small, tiny, big and random (all unless named), made by bench/make_corpus.py --seed 1 in
the corpus folder when missing. The corpus folder is only read: every archive and output goes to a
folder under the scratch folder, the corpus being picked through a link made there.

The floor is bench/work_floor: each piece of work that GO and the listing cannot do without, timed
alone on one thread with the tool's libraries, from the page cache. On N cores the floor is the sum of
the pieces over N, or the longest span that cannot be split if that is larger: the largest file's MD5,
and for GO also the archive's MD5 and its writing. The listing's pieces are the walk, opening, reading
and closing each file, and its MD5; GO adds each file's CRC-32, deflate at level 6 (of the data a quick
trial finds compressible), and writing the archive with its MD5.

Every program runs under taskset -c K-(K+N-1), the tool with as many workers as it has cores there, each
peer told the same N:
  - GO's file work and the listing (bench/tarnwick_bench), on each core count;
  - on the largest core count: tar cf - . | pigz -6 -p N, find . -type f -print0 | xargs -0 -P N -n 64 md5sum,
    and tarnwick-cli verify of the corpus's archive beside unzip -tq and 7z t -mmt=N of the same archive;
  - on big, on each core count: protect --recovery 5 of the archive beside par2 create -r5 -tN, and repair
    of 20 damaged places beside par2 repair -tN of the same damage;
  - the peak memory of GO (with the listing before it), verify, protect and repair.
Each is run RUNS times, in turn with its peers, and the medians are set side by side: the seconds, the
floor's pieces, and a markdown table of the ratios with their goals. The goals are reported; none
changes the exit status. Where the floor alone puts a goal out of reach, the cell names the floor's
piece that bounds it.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from compare import PROTECTED, ROOT, bench_values, ensure_corpus, pick_folder, remove_go_outputs, spoil_slices
from make_corpus import CORPORA, check_corpora

# The table's columns, in this order.
COLUMNS = ("mixed", "small", "tiny", "big", "random")

LISTING_PIECES = ("walk", "open_read_close", "file_md5")
GO_PIECES = LISTING_PIECES + ("crc32", "deflate", "archive_write", "archive_md5")
LISTING_SPANS = ("largest_file_md5",)
GO_SPANS = ("largest_file_md5", "archive_md5", "archive_write")
PIECE_NAMES = {
    "walk": "walk",
    "open_read_close": "open/read/close",
    "file_md5": "files' MD5",
    "crc32": "CRC-32",
    "deflate": "deflate -6",
    "archive_write": "archive write",
    "archive_md5": "archive MD5",
    "largest_file_md5": "largest file's MD5",
}
MEMORY_LIMIT_MIB = 256
# The tool's recovery outputs and par2's set, made anew in each run and removed after it.
PAR2_SET = "bench-par2.par2"
DAMAGED_PLACES = 20
# Attempts at a GO whose folder another GO holds (another benchmark on the same shared corpus).
BUSY_ATTEMPTS = 60


class Pinned:
    """Runs programs on the cores K..K+N-1 and measures them."""

    def __init__(self, first_cpu, scratch):
        self.first_cpu = first_cpu
        self.scratch = scratch

    def cpus(self, cores):
        return f"{self.first_cpu}-{self.first_cpu + cores - 1}" if cores > 1 else str(self.first_cpu)

    def run(self, command, cwd, cores):
        """Runs command (a shell pipeline when a string, failing if any part fails) on cores cores; returns
        its seconds, the peak memory of its largest process in MiB, and its standard output. A GO that
        finds its folder held by another GO is tried again, a little later."""
        if isinstance(command, str):
            command = ["bash", "-o", "pipefail", "-c", command]
        out_path = os.path.join(self.scratch, "stdout.txt")
        err_path = os.path.join(self.scratch, "stderr.txt")
        for _ in range(BUSY_ATTEMPTS):
            with open(out_path, "wb") as out, open(err_path, "wb") as err:
                start = time.monotonic()
                process = subprocess.Popen(["taskset", "-c", self.cpus(cores)] + command, cwd=cwd,
                                           stdin=subprocess.DEVNULL, stdout=out, stderr=err)
                _, status, usage = os.wait4(process.pid, 0)
                elapsed = time.monotonic() - start
                process.returncode = os.waitstatus_to_exitcode(status)
            with open(err_path, encoding="utf-8", errors="replace") as err:
                errors = err.read()
            if process.returncode == 0:
                with open(out_path, encoding="utf-8", errors="replace") as out:
                    return elapsed, usage.ru_maxrss / 1024, out.read()
            if "another GO" not in errors:
                sys.exit(f"{' '.join(command)} (in {cwd}) failed with {process.returncode}: {errors.strip()}")
            time.sleep(2)
        sys.exit(f"{' '.join(command)}: the corpus stayed held by another GO")


def cores_text(cores):
    return "1 core" if cores == 1 else f"{cores} cores"


def median_of(samples):
    return {key: statistics.median(values) for key, values in samples.items()}


def time_floor(pinned, floor, picks, corpus, runs, samples):
    """work_floor's pieces over the corpus, on one core, RUNS times."""
    scratch_file = os.path.join(pinned.scratch, "floor.out")
    for _ in range(runs):
        _, _, out = pinned.run([floor, os.path.join(picks, corpus), scratch_file], picks, 1)
        for key, value in bench_values(out).items():
            samples.setdefault(("floor", key), []).append(value)


def time_go_and_listing(pinned, bench, picks, corpus, cores_list, runs, samples):
    """GO's file work and the listing on each core count, and on the largest pigz and xargs md5sum."""
    folder = os.path.join(picks, corpus)
    most = max(cores_list)
    for _ in range(runs):
        for cores in cores_list:
            try:
                _, peak_mib, out = pinned.run([bench, corpus], picks, cores)
            finally:
                remove_go_outputs(picks, corpus)
            values = bench_values(out)
            samples.setdefault(("go", cores), []).append(values["go_file_work"])
            samples.setdefault(("listing", cores), []).append(values["listing"])
            samples.setdefault(("go_memory", cores), []).append(peak_mib)
            if cores == most:
                tarball = os.path.join(pinned.scratch, "out.tgz")
                seconds, _, _ = pinned.run(f"tar cf - . | pigz -6 -p {cores} > '{tarball}'", folder, cores)
                os.remove(tarball)
                samples.setdefault(("pigz", cores), []).append(seconds)
                # Without -n, xargs hands every name to one md5sum, and -P has nothing to run beside it.
                seconds, _, _ = pinned.run(f"find . -type f -print0 | xargs -0 -P {cores} -n 64 md5sum > /dev/null",
                                           folder, cores)
                samples.setdefault(("md5sum", cores), []).append(seconds)


def time_verify(pinned, cli, picks, corpus, cores, runs, samples):
    """tarnwick-cli verify of the corpus's archive beside unzip -tq and 7z t on the same archive, on cores
    cores. The archive and its record are made once, outside the timing; they stay for protect."""
    pinned.run([cli, "archive", "--quiet", "--name", "bench", corpus], picks, cores)
    archive = corpus + ".zip"
    for _ in range(runs):
        seconds, peak_mib, _ = pinned.run([cli, "verify", archive], picks, cores)
        samples.setdefault(("verify", cores), []).append(seconds)
        samples.setdefault(("verify_memory", cores), []).append(peak_mib)
        samples.setdefault(("unzip_t", cores), []).append(pinned.run(["unzip", "-tq", archive], picks, cores)[0])
        samples.setdefault(("7z_t", cores), []).append(
            pinned.run(["7z", "t", f"-mmt={cores}", archive], picks, cores)[0])


def time_protect_and_repair(pinned, cli, picks, corpus, cores_list, runs, samples):
    """On the archive time_verify made: protect --recovery 5 beside par2 create -r5, then the repair of the
    same damage by each, on each core count. The archive is put back from a copy before each."""
    archive = os.path.join(picks, corpus + ".zip")
    good = os.path.join(pinned.scratch, "good.zip")
    shutil.copyfile(archive, good)
    kept = set(os.listdir(picks))

    def remove_made():
        for name in set(os.listdir(picks)) - kept:
            os.remove(os.path.join(picks, name))

    def start_again():
        remove_made()
        shutil.copyfile(good, archive)

    try:
        for _ in range(runs):
            for cores in cores_list:
                start_again()
                seconds, peak_mib, _ = pinned.run([cli, "protect", "--recovery", "5", archive], picks, cores)
                samples.setdefault(("protect", cores), []).append(seconds)
                samples.setdefault(("protect_memory", cores), []).append(peak_mib)
                spoil_slices(archive, DAMAGED_PLACES)
                seconds, peak_mib, _ = pinned.run([cli, "repair", archive], picks, cores)
                samples.setdefault(("repair", cores), []).append(seconds)
                samples.setdefault(("repair_memory", cores), []).append(peak_mib)
                start_again()
                samples.setdefault(("par2_create", cores), []).append(pinned.run(
                    ["par2", "create", "-q", "-r5", f"-t{cores}", PAR2_SET, archive], picks, cores)[0])
                spoil_slices(archive, DAMAGED_PLACES)
                samples.setdefault(("par2_repair", cores), []).append(
                    pinned.run(["par2", "repair", "-q", f"-t{cores}", PAR2_SET], picks, cores)[0])
    finally:
        remove_made()
        os.remove(good)


def measure_corpus(args, pinned, corpus):
    """Every measurement of one corpus, as medians keyed by (what, cores)."""
    picks = pick_folder(args.corpus_dir, corpus, pinned.scratch)
    try:
        # From the page cache, for the floor and the tools alike.
        pinned.run(f"find -L '{corpus}' -type f -print0 | xargs -0 cat > /dev/null", picks, 1)
        samples = {}
        time_floor(pinned, args.floor, picks, corpus, args.runs, samples)
        time_go_and_listing(pinned, args.bench, picks, corpus, args.cores, args.runs, samples)
        time_verify(pinned, args.cli, picks, corpus, max(args.cores), args.runs, samples)
        if corpus in PROTECTED:
            time_protect_and_repair(pinned, args.cli, picks, corpus, args.cores, args.runs, samples)
    finally:
        remove_go_outputs(picks, corpus)
    return median_of(samples)


def floor_of(medians, pieces, spans, cores):
    """The floor on cores cores, in seconds; what sets it, in words; and whether that is a span that
    cannot be split, rather than all the pieces shared over the cores (whose largest is named)."""
    shared = sum(medians[("floor", piece)] for piece in pieces) / cores
    span = max(spans, key=lambda piece: medians[("floor", piece)])
    if medians[("floor", span)] > shared:
        return medians[("floor", span)], PIECE_NAMES[span], True
    largest = max(pieces, key=lambda piece: medians[("floor", piece)])
    return shared, f"all over {cores_text(cores)}, the most {PIECE_NAMES[largest]}", False


class Row:
    """A line of the table. value takes one corpus's medians; goal takes the corpus's name and gives the
    level the value is to stay at or under, or None; note takes the medians and the goal and gives what
    the floor says of the cell (the piece that bounds it), or nothing."""

    def __init__(self, title, value, goal=lambda corpus: None, note=lambda medians, goal: "", unit=""):
        self.title, self.value, self.goal, self.note, self.unit = title, value, goal, note, unit

    def cell(self, corpus, medians):
        try:
            value = self.value(medians)
        except KeyError:
            return "—"
        text = f"{value:.0f}" if self.unit == "MiB" else f"{value:.2f}"
        goal = self.goal(corpus)
        if goal is None:
            return text
        text += " ok" if value <= goal else " OVER"
        note = self.note(medians, goal)
        return f"{text} ({note})" if note else text


def table_rows(cores_list):
    most = max(cores_list)
    within_floor = lambda corpus: 2.0 if corpus == "tiny" else 1.3
    rows = []

    def floor_rows(title, key, pieces, spans):
        for cores in cores_list:
            floor = lambda m, cores=cores: floor_of(m, pieces, spans, cores)
            # A floor set by one stream is named: more cores cannot lower it.
            rows.append(Row(f"{title} / floor, {cores_text(cores)}", lambda m, key=key, cores=cores, floor=floor:
                            m[(key, cores)] / floor(m)[0], within_floor,
                            lambda m, goal, floor=floor: floor(m)[1] if floor(m)[2] else ""))

    def listing_floor_against_md5sum(m, goal):
        seconds, bound, _ = floor_of(m, LISTING_PIECES, LISTING_SPANS, most)
        ratio = seconds / m[("md5sum", most)]
        return f"floor {ratio:.2f}: {bound}" if ratio > goal else ""

    floor_rows("GO", "go", GO_PIECES, GO_SPANS)
    rows.append(Row(f"GO / tar \\| pigz -6 -p{most}, {cores_text(most)}", lambda m: m[("go", most)] / m[("pigz", most)]))
    floor_rows("list", "listing", LISTING_PIECES, LISTING_SPANS)
    rows.append(Row(f"list / xargs -P{most} md5sum, {cores_text(most)}",
                    lambda m: m[("listing", most)] / m[("md5sum", most)], lambda corpus: 1.0,
                    listing_floor_against_md5sum))
    rows.append(Row(f"verify ZIP / unzip -tq, {cores_text(most)}", lambda m: m[("verify", most)] / m[("unzip_t", most)],
                    lambda corpus: 3.0 if corpus == "tiny" else None))
    rows.append(Row(f"verify ZIP / 7z t -mmt={most}", lambda m: m[("verify", most)] / m[("7z_t", most)],
                    lambda corpus: None if corpus == "random" else 1.0))
    for title, key, peer, goal in (("protect -r5 / par2 create -r5", "protect", "par2_create", 0.2),
                                   ("repair / par2 repair", "repair", "par2_repair", 0.3)):
        for cores in cores_list:
            rows.append(Row(f"{title} -t{cores}, {cores_text(cores)}",
                            lambda m, key=key, peer=peer, cores=cores: m[(key, cores)] / m[(peer, cores)],
                            lambda corpus, goal=goal: goal))
    for title, key in (("GO", "go_memory"), ("verify", "verify_memory"), ("protect", "protect_memory"),
                       ("repair", "repair_memory")):
        rows.append(Row(f"peak memory of {title} (MiB), {cores_text(most)}", lambda m, key=key: m[(key, most)],
                        lambda corpus: MEMORY_LIMIT_MIB, unit="MiB"))
    return rows


def print_seconds(corpora, results, cores_list):
    """The medians themselves, in seconds, and the floor's pieces."""
    keys = sorted({key for corpus in corpora for key in results[corpus] if key[0] != "floor"},
                  key=lambda key: (key[1], key[0]))
    print("Medians in seconds (memory in MiB), by core count:\n")
    print("| | " + " | ".join(corpora) + " |")
    print("|---" * (len(corpora) + 1) + "|")
    for key in keys:
        cells = [f"{results[c][key]:.3f}" if key in results[c] else "—" for c in corpora]
        print(f"| {key[0]}, {cores_text(key[1])} | " + " | ".join(cells) + " |")
    print("\nThe floor's pieces, each alone on one thread, in seconds:\n")
    print("| | " + " | ".join(corpora) + " |")
    print("|---" * (len(corpora) + 1) + "|")
    for piece in GO_PIECES + LISTING_SPANS:
        print(f"| {PIECE_NAMES[piece]} | " + " | ".join(f"{results[c][('floor', piece)]:.3f}" for c in corpora) + " |")
    for title, pieces, spans in (("GO", GO_PIECES, GO_SPANS), ("list", LISTING_PIECES, LISTING_SPANS)):
        for cores in cores_list:
            floors = [floor_of(results[c], pieces, spans, cores) for c in corpora]
            cells = [f"{seconds:.3f} ({bound})" for seconds, bound, _ in floors]
            print(f"| {title} floor, {cores_text(cores)} | " + " | ".join(cells) + " |")
    print()


def print_table(corpora, results, cores_list):
    print("Ratios (goals, reported: GO and list at most 1.3 x floor, tiny 2 x; list never slower than "
          "md5sum; verify no slower than 7z t but on random, within 3 x unzip -tq on tiny; protect 0.2 and "
          f"repair 0.3 x par2; memory under {MEMORY_LIMIT_MIB} MiB):\n")
    print("| | " + " | ".join(corpora) + " |")
    print("|---" * (len(corpora) + 1) + "|")
    for row in table_rows(cores_list):
        print(f"| {row.title} | " + " | ".join(row.cell(c, results[c]) for c in corpora) + " |")


def cores_argument(text):
    counts = sorted({int(count) for count in text.split(",")})
    if not counts or counts[0] < 1:
        raise argparse.ArgumentTypeError("core counts are whole numbers of at least 1, such as 2,4")
    return counts


def main():
    build = os.path.join(ROOT, "build")
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus-dir", default=os.path.join(build, "corpus"))
    parser.add_argument("--cores", type=cores_argument, default=[2, 4], help="core counts, such as 2,4")
    parser.add_argument("--first-cpu", type=int, default=0, help="the first of the cores pinned to")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--scratch", default="/tmp/bench-table", help="where archives and outputs go")
    parser.add_argument("--bench", default=os.path.join(build, "bench", "tarnwick_bench"))
    parser.add_argument("--cli", default=os.path.join(build, "src", "cli", "tarnwick-cli"))
    parser.add_argument("--floor", default=os.path.join(build, "bench", "work_floor"))
    parser.add_argument("corpora", nargs="*", default=list(COLUMNS), metavar="corpus",
                        help=f"any of {', '.join(CORPORA)}")
    args = parser.parse_args()
    check_corpora(parser, args.corpora)
    if args.first_cpu + max(args.cores) > len(os.sched_getaffinity(0)):
        parser.error(f"cores {args.first_cpu} to {args.first_cpu + max(args.cores) - 1} are not all there")
    for tool in ("taskset", "tar", "pigz", "md5sum", "unzip", "7z", "par2"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install util-linux pigz unzip p7zip-full par2")
    for name in ("bench", "cli", "floor"):
        program = os.path.abspath(getattr(args, name))
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build it with ninja -C build tarnwick_bench tarnwick-cli work_floor")
        setattr(args, name, program)
    args.corpus_dir = os.path.abspath(args.corpus_dir)
    corpora = [corpus for corpus in COLUMNS if corpus in args.corpora]

    os.makedirs(args.scratch, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=args.scratch)
    pinned = Pinned(args.first_cpu, scratch)
    results = {}
    started = time.monotonic()
    try:
        for corpus in corpora:
            print(ensure_corpus(args.corpus_dir, corpus), flush=True)
            results[corpus] = measure_corpus(args, pinned, corpus)
            print(f"  measured in {time.monotonic() - started:.0f} s so far", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(scratch)
    print(f"\n{args.runs} runs, cores {pinned.cpus(max(args.cores))}, {time.monotonic() - started:.0f} s\n")
    print_seconds(corpora, results, args.cores)
    print_table(corpora, results, args.cores)
    return 0


if __name__ == "__main__":
    sys.exit(main())
