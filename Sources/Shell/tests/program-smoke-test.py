#!/usr/bin/env python3
"""Starts the program as a first-time user would (a fresh home, the consent question already
answered), lets it open its untitled document window, takes a picture of that window with its
menus, and checks that it quits through its quit steps: exit status 0, no crash marker left.

Usage: program-smoke-test.py <Framewright program> <artifact folder>
"""
import os
import subprocess
import sys
import tempfile

import programdriver as drv


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    screenshot = os.path.join(artifacts, "startup-untitled-document.png")
    if os.path.exists(screenshot):
        os.remove(screenshot)
    with tempfile.TemporaryDirectory() as root:
        # The consent question is answered already, so no modal question blocks the launch.
        home = drv.Home(root)
        # A marker left by a crashed session: this launch must see it and leave none behind.
        home.plant_crash_marker()
        # On the display of the test run, quitting by itself after a picture of its window.
        env = dict(home.env, FW_QUIT_AFTER_MS="2500", FW_SCREENSHOT=screenshot)

        result = subprocess.run([program], env=env, timeout=90, capture_output=True, text=True)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        if result.returncode != 0:
            raise SystemExit(f"the program ended with status {result.returncode}")
        if os.path.exists(home.marker_path()):
            raise SystemExit("the crash marker is still there after a normal quit")
        if not os.path.exists(screenshot):
            raise SystemExit("no document window was showing")
        width, height = drv.png_size(screenshot)
        if width < 800 or height < 560:
            raise SystemExit(f"the document window is {width}x{height}, smaller than its minimum")
        if not os.path.exists(home.log_path()):
            raise SystemExit("no log file was written")
        print(f"document window {width}x{height}: {screenshot}")


if __name__ == "__main__":
    main()
