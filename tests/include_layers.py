#!/usr/bin/env python3
"""Checks that the core's folders include one another one way only, from the higher parts down to the
lower, and nothing outside the core: a folder's files include only their own folder and those before it
in LAYERS; and that no folder grows past MOST_FILES sources, where a newcomer no longer finds a file by
its name. Prints each include and folder that breaks these and fails when there is one."""
import pathlib
import re
import sys

# From the bottom up.
LAYERS = ["base", "platform", "record", "walk", "listing", "zip", "recovery", "archiving", "reading", "checking"]
# Headers and sources counted together.
MOST_FILES = 36

core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src" / "utils")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
wrong = []
for source in sorted(core.rglob("*")):
    if source.suffix not in (".h", ".cpp"):
        continue
    layer = source.relative_to(core).parts[0]
    if layer not in LAYERS:
        wrong.append(f"{source}: not in a folder of the core's layers")
        continue
    for target in include.findall(source.read_text(encoding="utf-8")):
        parts = target.split("/")
        if parts[0] != "utils" or len(parts) < 3 or parts[1] not in LAYERS:
            wrong.append(f"{source}: includes {target}, which is not in the core's layers")
        elif LAYERS.index(parts[1]) > LAYERS.index(layer):
            wrong.append(f"{source}: includes {target}, from a layer above its own")
for layer in LAYERS:
    files = [source for source in (core / layer).glob("*") if source.suffix in (".h", ".cpp")]
    if len(files) > MOST_FILES:
        wrong.append(f"{core / layer}: {len(files)} source files, more than {MOST_FILES}")
print("\n".join(wrong) if wrong else f"{core}: every include runs down the layers, no folder is too large")
sys.exit(1 if wrong else 0)
