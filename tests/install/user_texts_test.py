#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Every text a user reads says the same about several tills: each one that speaks of them
says they share one database on a PostgreSQL server and never a file on a network folder, and
no sentence anywhere advises a shared file on a network folder or drive (the file can be
damaged there). And what ./run.sh tells a user to run, scripts/deps.sh run installs.

Usage: user_texts_test.py SOURCE_DIR SALES SALESDB
"""
import glob
import os
import re
import subprocess
import sys

source, sales, salesdb = sys.argv[1:4]
failures = []

SPEAKS_OF_TILLS = re.compile(r"several tills|tills (?:can |that )?share|between tills", re.I)
SERVER = re.compile(r"PostgreSQL server", re.I)
# A sentence that names a file shared over a network, in whatever words.
SHARED_FILE = re.compile(
    r"network (?:folder|drive|share|file ?systems?|disk)|shared (?:folder|drive|disk)"
    r"|file the tills share|share[sd]? (?:one|the|a) (?:database )?file|\b(?:nfs|smb|cifs|samba)\b",
    re.I)
NEGATION = re.compile(r"\b(?:never|not|no|don't|do not|cannot)\b", re.I)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def roff(text):
    """A manual page's words: its requests' arguments kept, escapes and fonts dropped."""
    lines = []
    for line in text.splitlines():
        if line.startswith(".\\\""):
            continue
        if line.startswith("."):
            line = line.split(None, 1)[1] if " " in line else ""
            line = line.replace('"', "")
        line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\ ", " ")
        lines.append(line)
    return "\n".join(lines)


def xml(text):
    """The metainfo's words: each element's text a sentence of its own."""
    text = re.sub(r"</(?:li|p|summary|name|caption)>", ". ", text)
    return re.sub(r"<[^>]*>", " ", text)


def sentences(text):
    text = re.sub(r"\s+", " ", text)
    return [s for s in re.split(r"(?<=[.!?;:])\s+", text) if s]


def output(program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                          env=env).stdout


texts = {}
for path in [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md"))):
    texts[os.path.relpath(path, source)] = read(path)
for page in glob.glob(os.path.join(source, "share", "*.1.in")):
    texts[os.path.relpath(page, source)] = roff(read(page))
for metainfo in glob.glob(os.path.join(source, "share", "*.metainfo.xml.in")):
    texts[os.path.relpath(metainfo, source)] = xml(read(metainfo))
for other in ["share/org.shopsales.Sales.desktop", "share/changelog", "run.sh"]:
    texts[other] = read(os.path.join(source, other))
texts["sales --help"] = output(sales)
texts["salesdb --help"] = output(salesdb)

# The texts that must speak of several tills, so that a user finds the rule wherever he looks.
for name in ["README.md", "docs/SEVERAL_TILLS.md", "share/sales.1.in", "share/salesdb.1.in",
             "share/org.shopsales.Sales.metainfo.xml.in", "sales --help", "salesdb --help"]:
    if not SPEAKS_OF_TILLS.search(texts[name]):
        failures.append(f"{name} does not speak of several tills")

for name, text in sorted(texts.items()):
    said = sentences(text)
    if SPEAKS_OF_TILLS.search(text):
        if not SERVER.search(text):
            failures.append(f"{name} speaks of several tills without the PostgreSQL server")
        if not any(SHARED_FILE.search(s) and NEGATION.search(s) for s in said):
            failures.append(f"{name} speaks of several tills without 'never a file on a network folder'")
    for sentence in said:
        if SHARED_FILE.search(sentence) and not NEGATION.search(sentence):
            failures.append(f"{name} advises a shared file: {sentence!r}")

# ./run.sh's message without a display suggests xvfb-run: its package, and xauth, which
# xvfb-run calls but xvfb only recommends, are among what scripts/deps.sh run installs.
run_list = subprocess.run(
    ["bash", "-c", 'eval "$(sed -n "/^packages=(/,/^)/p" "$1")"; printf "%s\\n" "${packages[@]}"',
     "-", os.path.join(source, "scripts", "deps.sh")],
    check=True, capture_output=True, text=True).stdout.split()
if "xvfb-run" in texts["run.sh"] or "xvfb-run" in texts["README.md"]:
    found = subprocess.run(["dpkg", "-S", "/usr/bin/xvfb-run"], check=True, capture_output=True,
                           text=True).stdout.split(":")[0]
    for package in [found, "xauth"]:
        if package not in run_list:
            failures.append(f"./run.sh suggests xvfb-run, but scripts/deps.sh run does not install {package}")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
print(f"{len(texts)} texts read")
if failures:
    sys.exit(1)
print("1 passed, 0 failed")
