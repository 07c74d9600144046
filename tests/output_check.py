#!/usr/bin/env python3
"""Reads an output of tarnwick-cli with Python's own readers, independently of the code that wrote it,
and prints what they found as one JSON value in ASCII. The first argument names the reader:

  json   the whole file as one JSON document (list --json)         -> the document
  lines  each line as a JSON document (verify --json)               -> a list of them
  csv    a saved report, by the csv module                          -> {"bom", "crlf", "rows"}
  html   a saved report, by html.parser                             -> {"lang", "charset", "title",
         "tags", "verdict_class", "facts", "notes", "rows": [{"class", "cells", "cell_classes"}],
         "css": {selector: {property: value}}, from its style sheet, rules inside @media folded in}

The file is decoded as strict UTF-8: a byte that is not UTF-8 fails the run (exit status 1), as does
anything the reader refuses.
"""
import csv
import html.parser
import io
import json
import re
import sys


class ReportPage(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.found = {"lang": None, "charset": None, "title": "", "tags": [], "verdict_class": None,
                      "facts": [], "notes": [], "rows": [], "css": {}}
        self.style = ""
        self.open = []      # the names of the elements open around the text
        self.table = None   # "facts" or "files" inside a table
        self.row = None
        self.row_is_heading = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag not in self.found["tags"]:
            self.found["tags"].append(tag)
        if tag == "html":
            self.found["lang"] = attrs.get("lang")
        elif tag == "meta" and "charset" in attrs:
            self.found["charset"] = attrs["charset"]
        elif tag == "table":
            self.table = attrs.get("class")
        elif tag == "tr":
            self.row = {"class": attrs.get("class"), "cells": [], "cell_classes": []}
        elif tag in ("td", "th") and self.row is not None:
            self.row["cells"].append("")
            self.row["cell_classes"].append(attrs.get("class"))
            self.row_is_heading = tag == "th"
        elif tag == "p" and "verdict" in (attrs.get("class") or "").split():
            self.found["verdict_class"] = attrs["class"]
        elif tag == "li":
            self.found["notes"].append("")
        if tag != "meta":
            self.open.append(tag)

    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()
        if tag == "tr" and self.row is not None:
            if self.table == "files" and not self.row_is_heading:
                self.found["rows"].append(self.row)
            elif self.table == "facts":
                self.found["facts"].append(self.row["cells"])
            self.row = None
        elif tag == "table":
            self.table = None

    def handle_data(self, data):
        if not self.open:
            return
        if self.open[-1] == "title":
            self.found["title"] += data
        elif self.open[-1] == "style":
            self.style += data
        elif self.open[-1] in ("td", "th") and self.row is not None:
            self.row["cells"][-1] += data
        elif self.open[-1] == "li":
            self.found["notes"][-1] += data


def css_rules(style):
    """The declarations of each selector of a style sheet; a block inside @media or @supports adds its
    rules as if they stood alone, and an at-rule with declarations (@page) is a selector of its own."""
    rules = {}
    text = re.sub(r"/\*.*?\*/", "", style, flags=re.S)
    pending = []   # the selectors of the blocks open around the text
    start = 0
    for at, char in enumerate(text):
        if char == "{":
            pending.append(text[start:at].strip())
            start = at + 1
        elif char == "}":
            body = text[start:at]
            selector = pending.pop() if pending else ""
            declarations = {}
            for declaration in body.split(";"):
                if ":" in declaration:
                    name, value = declaration.split(":", 1)
                    declarations[name.strip()] = value.strip()
            if declarations:
                for one in selector.split(","):
                    rules.setdefault(one.strip(), {}).update(declarations)
            start = at + 1
    return rules


def main():
    reader, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as file:
        data = file.read()
    text = data.decode("utf-8")  # strict
    if reader == "json":
        found = json.loads(text)
    elif reader == "lines":
        found = [json.loads(line) for line in text.splitlines()]
    elif reader == "csv":
        bom = text.startswith("\ufeff")
        body = text[1:] if bom else text
        lines = body.split("\r\n")
        crlf = lines[-1] == "" and all("\n" not in line for line in lines)
        found = {"bom": bom, "crlf": crlf, "rows": list(csv.reader(io.StringIO(body, newline="")))}
    elif reader == "html":
        page = ReportPage()
        page.feed(text)
        page.close()
        found = page.found
        found["css"] = css_rules(page.style)
    else:
        raise SystemExit("unknown reader " + reader)
    print(json.dumps(found, ensure_ascii=True))


if __name__ == "__main__":
    main()
