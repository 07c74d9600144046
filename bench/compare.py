#!/usr/bin/env python3
"""Times the tool's file work against public tools on the benchmark corpora, side by side in one run.

usage: bench/compare.py [--corpus-dir DIR] [--runs N] [--bench PATH] [corpus ...]

For each corpus (mixed, small, big by default; made with shared/bench/make_corpus.sh -s 1 when
missing) it runs, RUNS times in turn, and takes the median of each:
  - tarnwick_bench: the listing of a pick, and GO's file work (manifest lines, archive, both manifest
    files), with the peak memory;
  - zip -r -6 (Info-ZIP), 7z a -tzip -mx=5 -mmt=2, md5sum over the same files;
  - on mixed, also pigz -6 -p 2 on a tar of the corpus.
Then it prints the medians and the ratios the tool is held to.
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

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ratio name -> (numerator, denominator, limit per corpus)
GOALS = [
    ("GO file work / zip -r -6", "go_file_work", "zip", {"mixed": 0.35, "small": 0.5, "big": 0.7}),
    ("GO file work / pigz -6 -p 2 (tar)", "go_file_work", "pigz", {"mixed": 1.0}),
    ("listing / md5sum", "listing", "md5sum", {"mixed": 0.6, "small": 1.0, "big": 0.6}),
]


def seconds(command, cwd):
    start = time.monotonic()
    subprocess.run(command, cwd=cwd, check=True, shell=isinstance(command, str),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def run_bench(bench, corpus_dir, corpus):
    out = subprocess.run([bench, corpus], cwd=corpus_dir, check=True, capture_output=True, text=True).stdout
    values = dict(re.findall(r"^(\w+) ([\d.-]+)$", out, re.M))
    for suffix in (".zip", ".md5", ".zip.md5"):
        os.remove(os.path.join(corpus_dir, corpus + suffix))
    return {k: float(v) for k, v in values.items()}


def ensure_corpus(corpus_dir, corpus):
    if not os.path.isdir(os.path.join(corpus_dir, corpus)):
        make = os.path.join(ROOT, "..", "shared", "bench", "make_corpus.sh")
        subprocess.run(["bash", make, "-s", "1", "-o", corpus_dir, corpus], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus-dir", default=os.path.join(ROOT, "build", "corpus"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "tarnwick_bench"))
    parser.add_argument("corpora", nargs="*", default=["mixed", "small", "big"])
    args = parser.parse_args()
    for tool in ("zip", "7z", "md5sum", "pigz", "tar"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install zip p7zip-full pigz")
    os.makedirs(args.corpus_dir, exist_ok=True)
    corpus_dir = os.path.abspath(args.corpus_dir)

    failed = False
    for corpus in args.corpora:
        ensure_corpus(corpus_dir, corpus)
        samples = {}
        scratch = tempfile.mkdtemp(prefix="tarnwick-bench-")
        try:
            for _ in range(args.runs):
                for key, value in run_bench(args.bench, corpus_dir, corpus).items():
                    samples.setdefault(key, []).append(value)
                out = os.path.join(scratch, "out.zip")
                samples.setdefault("zip", []).append(seconds(["zip", "-r", "-6", "-q", out, corpus], corpus_dir))
                os.remove(out)
                samples.setdefault("7z", []).append(
                    seconds(["7z", "a", "-tzip", "-mx=5", "-mmt=2", out, corpus], corpus_dir))
                os.remove(out)
                samples.setdefault("md5sum", []).append(
                    seconds(f"find {corpus} -type f -print0 | xargs -0 md5sum", corpus_dir))
                if corpus == "mixed":
                    samples.setdefault("pigz", []).append(
                        seconds(f"tar cf - {corpus} | pigz -6 -p 2 > {scratch}/out.tgz", corpus_dir))
        finally:
            shutil.rmtree(scratch)
        medians = {key: statistics.median(values) for key, values in samples.items()}
        print(f"== {corpus} (median of {args.runs})")
        for key in ("listing", "record", "archive", "folder_manifest", "archive_manifest", "go_file_work",
                    "zip", "7z", "md5sum", "pigz"):
            if key in medians:
                print(f"  {key:18} {medians[key]:8.3f} s")
        print(f"  {'peak memory':18} {medians['peak_memory_kib'] / 1024:8.1f} MiB")
        for title, numerator, denominator, limits in GOALS:
            if corpus in limits and denominator in medians:
                ratio = medians[numerator] / medians[denominator]
                verdict = "ok" if ratio <= limits[corpus] else "OVER"
                failed |= verdict != "ok"
                print(f"  {title:36} {ratio:5.2f} (at most {limits[corpus]}) {verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
