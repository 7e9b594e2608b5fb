#!/usr/bin/env python3
"""scripts/install-desktop-integration: the desktop entry it writes passes
desktop-file-validate, starts this program with the files to open, offers it for project
files (video/quicktime) in the MIME cache, refuses a program path the Exec line cannot carry
safely, and --remove takes the entry away again.

Usage: desktop-integration-test.py <source folder> <Framewright program>
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    source, program = sys.argv[1], os.path.abspath(sys.argv[2])
    script = os.path.join(source, "scripts", "install-desktop-integration")
    validator = shutil.which("desktop-file-validate")
    if not validator:
        raise SystemExit("desktop-file-validate is missing (scripts/install-deps installs desktop-file-utils)")
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, XDG_DATA_HOME=data)
        entry = os.path.join(data, "applications", "com.draxo.Framewright.desktop")

        subprocess.run([script, program], env=env, check=True)
        subprocess.run([validator, entry], check=True)
        lines = open(entry, encoding="utf-8").read().splitlines()
        if f"Exec={program} %F" not in lines:
            raise SystemExit(f"the Exec line does not start {program} with the files: {lines}")
        if "MimeType=video/quicktime;" not in lines:
            raise SystemExit("project files (QuickTime movies) are not offered")
        cache = os.path.join(data, "applications", "mimeinfo.cache")
        if shutil.which("update-desktop-database"):
            if "video/quicktime=com.draxo.Framewright.desktop;" not in open(cache, encoding="utf-8").read():
                raise SystemExit("the MIME cache does not list the entry for video/quicktime")

        # A path with a space and a shell character: refused, the entry left as it was.
        odd = os.path.join(data, "odd dir;x")
        os.makedirs(odd)
        odd_program = os.path.join(odd, "Framewright")
        shutil.copy(program, odd_program)
        before = open(entry, encoding="utf-8").read()
        refused = subprocess.run([script, odd_program], env=env, capture_output=True, text=True)
        if refused.returncode == 0:
            raise SystemExit("a program path with a space was accepted")
        if open(entry, encoding="utf-8").read() != before:
            raise SystemExit("a refused path changed the entry")

        missing = subprocess.run([script, os.path.join(data, "nothing-here")], env=env, capture_output=True, text=True)
        if missing.returncode == 0 or "no program" not in missing.stderr:
            raise SystemExit("a missing program was not reported")

        subprocess.run([script, "--remove"], env=env, check=True)
        if os.path.exists(entry):
            raise SystemExit("--remove left the entry")
    print("desktop entry written, validated and removed")


if __name__ == "__main__":
    main()
