#!/usr/bin/env python3
"""Reads an output of tarnwick-cli with Python's own readers, independently of the code that wrote it,
and prints what they found as one JSON value in ASCII. The first argument names the reader:

  json   the whole file as one JSON document (list --json)         -> the document
  lines  each line as a JSON document (verify --json)               -> a list of them

The file is decoded as strict UTF-8: a byte that is not UTF-8 fails the run (exit status 1), as does
anything the reader refuses.
"""
import json
import sys


def main():
    reader, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as file:
        data = file.read()
    text = data.decode("utf-8")  # strict
    if reader == "json":
        found = json.loads(text)
    elif reader == "lines":
        found = [json.loads(line) for line in text.splitlines()]
    else:
        raise SystemExit("unknown reader " + reader)
    print(json.dumps(found, ensure_ascii=True))


if __name__ == "__main__":
    main()
