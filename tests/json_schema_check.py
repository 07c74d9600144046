#!/usr/bin/env python3
"""Validates what tarnwick-cli wrote with --json against the repository's JSON Schema, with the
jsonschema package (Debian's python3-jsonschema), independently of the code that wrote it.

usage: json_schema_check.py SCHEMA FILE

FILE holds one JSON document or several one after another (verify --json writes one per line). Prints
each document that does not validate, and why, and fails (exit status 1) when there is one, when FILE
holds no document, or when it is not strict UTF-8.
"""
import json
import sys

import jsonschema


def documents(text):
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(text) and text[at] in " \t\r\n":
            at += 1
        if at == len(text):
            return
        document, at = decoder.raw_decode(text, at)
        yield document


def kind_of(document):
    """The name in the schema's $defs of what the document says it is."""
    if not isinstance(document, dict) or document.get("schema", "").startswith("tarnwick-cli/list/"):
        return "list"
    return "unreadable" if document.get("verdict") == "UNREADABLE" else "check"


def main():
    with open(sys.argv[1], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    with open(sys.argv[2], "rb") as output:
        text = output.read().decode("utf-8")
    found = list(documents(text))
    if not found:
        print("no JSON document in " + sys.argv[2])
        return 1
    failures = 0
    for number, document in enumerate(found, 1):
        if validator.is_valid(document):
            continue
        failures += 1
        # Why, told against the kind of object the document says it is.
        kind = kind_of(document)
        narrowed = validator_class({"$schema": schema["$schema"], "$defs": schema["$defs"], "$ref": "#/$defs/" + kind})
        for error in narrowed.iter_errors(document):
            place = "/".join(str(part) for part in error.absolute_path)
            print("document %d (%s), at /%s: %s" % (number, kind, place, error.message))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
