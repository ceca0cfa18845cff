#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The licence data as a distribution checks it: `reuse lint` passes, and debian/copyright
# gives every file the licence and the copyright that its SPDX header or .reuse/dep5 gives
# it. Needs Debian's reuse tool, git and a git checkout (reuse takes git's list of files, and
# without git reads every file under the tree, the build folders too); exits 77 (skipped)
# without them.
#
#   licensing_test.py SOURCE_DIR
import fnmatch
import re
import shutil
import subprocess
import sys
from pathlib import Path

SKIP = 77


def paragraphs(text):
    """The paragraphs of a deb822 file, each a dict of field to its lines."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name].append(line.strip())
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = [value.strip()] if value.strip() else []
        result.append(fields)
    return result


def files_stanzas(copyright_text):
    """(patterns, license, copyright lines) of each Files paragraph, in file order."""
    stanzas = []
    for p in paragraphs(copyright_text):
        if "Files" in p:
            patterns = " ".join(p["Files"]).split()
            stanzas.append((patterns, p["License"][0], frozenset(p.get("Copyright", []))))
    return stanzas


def debian_says(stanzas, name):
    # DEP-5: the last paragraph that matches wins; its * crosses "/" as fnmatch's does.
    found = None
    for patterns, license, copyrights in stanzas:
        if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns):
            found = (license, copyrights)
    return found


def reuse_says(spdx_text):
    """Each file's (licence expression, copyright lines) from `reuse spdx`."""
    files = {}
    for block in spdx_text.split("\n\n"):
        name = re.search(r"^FileName: \./(.+)$", block, re.M)
        if not name:
            continue
        licenses = re.findall(r"^LicenseInfoInFile: (.+)$", block, re.M)
        text = re.search(r"^FileCopyrightText: <text>(.*?)</text>", block, re.M | re.S)
        copyrights = set()
        for line in (text.group(1).splitlines() if text else []):
            copyrights.add(re.sub(r"^SPDX-FileCopyrightText:\s*", "", line.strip()))
        files[name.group(1)] = (" AND ".join(sorted(licenses)), frozenset(copyrights))
    return files


def main():
    source = Path(sys.argv[1])
    if not shutil.which("reuse"):
        print("skipped: the reuse tool is missing (Debian package reuse)")
        return SKIP
    if not shutil.which("git"):
        print("skipped: git is missing (Debian package git); reuse takes its list of files")
        return SKIP
    if not (source / ".git").exists():
        print("skipped: not a git checkout, so reuse cannot tell the project's files")
        return SKIP

    failures = []
    lint = subprocess.run(["reuse", "--root", str(source), "lint"], capture_output=True, text=True)
    if lint.returncode != 0:
        failures.append("reuse lint failed:\n" + lint.stdout + lint.stderr)

    spdx = subprocess.run(["reuse", "--root", str(source), "spdx"], capture_output=True,
                          text=True, check=True).stdout
    files = reuse_says(spdx)
    if not files:
        failures.append("reuse spdx listed no files")
    stanzas = files_stanzas((source / "debian" / "copyright").read_text(encoding="utf-8"))
    for name, (license, copyrights) in sorted(files.items()):
        debian = debian_says(stanzas, name)
        if debian is None:
            failures.append(f"{name}: no Files paragraph of debian/copyright matches")
        elif debian != (license, copyrights):
            failures.append(f"{name}: REUSE says {license}, {sorted(copyrights)}; "
                            f"debian/copyright says {debian[0]}, {sorted(debian[1])}")

    for f in failures:
        print("FAILED:", f)
    if not failures:
        print(f"ok: reuse lint passes; debian/copyright agrees on all {len(files)} files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
