#!/usr/bin/env python3
"""Installs the build into a scratch prefix with `cmake --install` and checks what a Linux desktop reads
of it, with the desktop's own tools:
- the applications menu's entries pass desktop-file-validate, name the icon that the hicolor theme then
  holds at every size, and start the installed program as xdg-open reads an Exec line (its first word,
  not unquoted);
- no application's entry claims folders (inode/directory), so that xdg-mime finds no default opener of
  folders in them, while archives open in the check window; Dolphin's menu entry offers folders;
- the AppStream metainfo passes appstreamcli validate and launches an installed entry;
- both manual pages format without a warning, and tarnwick-cli's documents every option its --help names;
- the bash completion completes tarnwick-cli's commands, options and operands.

usage: linux_install.py BUILD_FOLDER
Exit status 0 when every check passes.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

failures = []


def check(condition, failure):
    if not condition:
        failures.append(failure)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def desktop_entry(path):
    """The keys of an entry's [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def check_entries(prefix, share):
    applications = os.path.join(share, "applications")
    entries = sorted(name for name in os.listdir(applications) if name.endswith(".desktop"))
    check(entries == ["tarnwick-check.desktop", "tarnwick.desktop"], f"installed entries: {entries}")
    program = os.path.join(prefix, "bin", "tarnwick")
    for name in entries:
        path = os.path.join(applications, name)
        result = run(["desktop-file-validate", path])
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate {name}: {result.stdout.strip()} (exit {result.returncode})")
        keys = desktop_entry(path)
        for key in ("Name", "Name[zh_CN]", "Comment", "Comment[zh_CN]"):
            check(keys.get(key), f"{name} has no {key}")
        check(keys.get("Icon") == "tarnwick", f"{name}: Icon={keys.get('Icon')}")
        check("inode/directory" not in keys.get("MimeType", ""),
              f"{name} claims folders: it would be their default opener where no default is set")
        # xdg-open's generic mode runs the Exec line's first word as it stands, quotes and all.
        exec_words = keys.get("Exec", "").split()
        check(exec_words and exec_words[0] == program, f"{name}: Exec={keys.get('Exec')} does not start {program}")
        check(keys.get("TryExec") == program, f"{name}: TryExec={keys.get('TryExec')}")
    check(desktop_entry(os.path.join(applications, "tarnwick-check.desktop")).get("Exec", "").endswith(" --check %F"),
          "the check entry does not hand its files to the check window")
    version = run([program, "--version"])
    check(version.returncode == 0 and version.stdout.startswith("tarnwick "),
          f"the installed {program} --version: {version.stdout}{version.stderr}")

    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        icon = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "tarnwick.png")
        if check(os.path.isfile(icon), f"no icon {icon}"):
            check(png_size(icon) == (size, size), f"{icon} is {png_size(icon)}, not {size}x{size}")
    check(os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps", "tarnwick.svg")),
          "no scalable icon")

    service_menu = os.path.join(share, "kio", "servicemenus", "tarnwick-check.desktop")
    if check(os.path.isfile(service_menu), f"no {service_menu}"):
        text = open(service_menu, encoding="utf-8").read()
        check("inode/directory" in desktop_entry(service_menu).get("MimeType", ""), "Dolphin's entry does not offer folders")
        check(f"Exec={program} --check %F" in text, "Dolphin's entry does not start the check window")
        check(os.access(service_menu, os.X_OK), "Dolphin runs only an executable service menu")


def check_defaults(share, scratch):
    """What xdg-mime, the lookup xdg-open uses, finds with only these entries installed."""
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=share, XDG_DATA_DIRS=share,
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CONFIG_DIRS=os.path.join(home, "etc"))
    environment.pop("XDG_CURRENT_DESKTOP", None)
    environment.pop("DESKTOP_SESSION", None)
    run(["update-desktop-database", os.path.join(share, "applications")])
    for mime_type, expected in (("inode/directory", ""), ("application/zip", "tarnwick-check.desktop")):
        found = run(["xdg-mime", "query", "default", mime_type], env=environment).stdout.strip()
        check(found == expected, f"xdg-mime's default for {mime_type}: {found!r}, not {expected!r}")


def check_metainfo(share):
    metainfo = os.path.join(share, "metainfo", "io.github.tarnwick.tarnwick.metainfo.xml")
    if not check(os.path.isfile(metainfo), f"no {metainfo}"):
        return
    result = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    check(result.returncode == 0 and "✔" in result.stdout and not re.search(r"^[EWIP]:", result.stdout, re.M),
          f"appstreamcli validate: {result.stdout.strip()}")
    launchable = re.search(r'<launchable type="desktop-id">([^<]+)</launchable>', open(metainfo, encoding="utf-8").read())
    check(launchable and os.path.isfile(os.path.join(share, "applications", launchable.group(1))),
          "the metainfo launches no installed entry")


def check_manual_pages(prefix, share):
    pages = os.path.join(share, "man", "man1")
    for page in ("tarnwick.1", "tarnwick-cli.1"):
        path = os.path.join(pages, page)
        if not check(os.path.isfile(path), f"no manual page {path}"):
            continue
        result = run(["groff", "-man", "-ww", "-z", "-Tutf8", path], env=dict(os.environ, LC_ALL="C.UTF-8"))
        check(result.returncode == 0 and not result.stderr.strip(), f"groff {page}: {result.stderr.strip()}")
    cli_page = os.path.join(pages, "tarnwick-cli.1")
    if os.path.isfile(cli_page):
        # The page's words as man shows them: groff's \- is a plain -.
        text = open(cli_page, encoding="utf-8").read().replace("\\-", "-")
        usage = run([os.path.join(prefix, "bin", "tarnwick-cli"), "--help"])
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", usage.stdout + usage.stderr))
        check(options, f"tarnwick-cli --help names no option: {usage.stdout}{usage.stderr}")
        for option in sorted(options):
            check(re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text),
                  f"tarnwick-cli.1 does not document {option}, which --help names")
        for command in ("list", "archive", "verify", "protect", "repair"):
            check(re.search(r"^\.B " + command + "$", text, re.M), f"tarnwick-cli.1 does not describe {command}")


def check_completion(share, scratch):
    completion = os.path.join(share, "bash-completion", "completions", "tarnwick-cli")
    if not check(os.path.isfile(completion), f"no completion {completion}"):
        return
    folder = os.path.join(scratch, "work")
    os.makedirs(os.path.join(folder, "proj"))
    for name in ("proj.zip", "proj.md5", "notes.txt"):
        open(os.path.join(folder, name), "w").close()
    # (words typed, the completions expected)
    cases = [
        (["tarnwick-cli", "ver"], ["verify"]),
        (["tarnwick-cli", "archive", "--"], ["--help", "--name", "--quiet", "--recovery"]),
        (["tarnwick-cli", "verify", "--j"], ["--json"]),
        (["tarnwick-cli", "archive", "--name", "x", "pr"], ["proj"]),
        (["tarnwick-cli", "verify", "pr"], ["proj", "proj.md5", "proj.zip"]),
        (["tarnwick-cli", "repair", "pr"], ["proj", "proj.zip"]),
    ]
    for words, expected in cases:
        script = f"""
source /usr/share/bash-completion/bash_completion
source {completion}
COMP_WORDS=({' '.join(words)})
COMP_CWORD={len(words) - 1}
COMP_LINE="{' '.join(words)}"
COMP_POINT=${{#COMP_LINE}}
_tarnwick_cli tarnwick-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
        result = run(["bash", "-c", script], cwd=folder)
        got = sorted(line.rstrip("/") for line in result.stdout.split("\n") if line)
        check(got == sorted(expected), f"completion of {' '.join(words)!r}: {got}, not {sorted(expected)} {result.stderr.strip()}")


def main():
    build = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="tarnwick-install-")
    try:
        prefix = os.path.join(scratch, "usr")
        result = run(["cmake", "--install", build, "--prefix", prefix])
        if result.returncode != 0:
            print("FAIL: cmake --install: " + result.stdout + result.stderr)
            return 1
        share = os.path.join(prefix, "share")
        check_entries(prefix, share)
        check_defaults(share, scratch)
        check_metainfo(share)
        check_manual_pages(prefix, share)
        check_completion(share, scratch)
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d failed" % len(failures) if failures else "the install checks out")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
