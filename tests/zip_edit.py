#!/usr/bin/env python3
"""Makes a changed copy of a ZIP archive with Python's zipfile, keeping the comment and the order of the
entries, so the tests can hand the checks an archive whose content no longer matches its record.

usage: zip_edit.py SOURCE TARGET EDIT...
  change:NAME=TEXT   NAME's data becomes TEXT
  drop:NAME          NAME is left out
  add:NAME=TEXT      NAME is added at the end with TEXT
  rename:OLD=NEW     OLD is stored under NEW
  comment:TEXT       the comment becomes TEXT, in GBK
  recomment:OLD=NEW  every OLD in the comment becomes NEW
Names and texts are UTF-8.
"""
import sys
import zipfile


def main():
    source, target, edits = sys.argv[1], sys.argv[2], sys.argv[3:]
    change, drop, add, rename, comment, recomment = {}, set(), [], {}, None, []
    for edit in edits:
        kind, _, rest = edit.partition(":")
        if kind == "drop":
            drop.add(rest)
            continue
        if kind == "comment":
            comment = rest.encode("gbk")
            continue
        name, _, value = rest.partition("=")
        if kind == "change":
            change[name] = value.encode("utf-8")
        elif kind == "add":
            add.append((name, value.encode("utf-8")))
        elif kind == "rename":
            rename[name] = value
        elif kind == "recomment":
            recomment.append((name, value))
        else:
            sys.exit(f"unknown edit {edit}")
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as new:
        for info in old.infolist():
            if info.filename in drop:
                continue
            data = change.get(info.filename, old.read(info))
            new.writestr(rename.get(info.filename, info.filename), data)
        for name, data in add:
            new.writestr(name, data)
        new.comment = old.comment if comment is None else comment
        for text, replacement in recomment:
            new.comment = new.comment.decode("gbk").replace(text, replacement).encode("gbk")


if __name__ == "__main__":
    main()
