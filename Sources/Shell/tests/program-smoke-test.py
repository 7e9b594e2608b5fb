#!/usr/bin/env python3
"""Starts the program as a first-time user would (a fresh home, the consent question already
answered), lets it open its untitled document window, takes a picture of that window with its
menus, and checks that it quits through its quit steps: exit status 0, no crash marker left.

Usage: program-smoke-test.py <Framewright program> <artifact folder>
"""
import os
import plistlib
import struct
import subprocess
import sys
import tempfile


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    screenshot = os.path.join(artifacts, "startup-untitled-document.png")
    if os.path.exists(screenshot):
        os.remove(screenshot)
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "FW_QUIT_AFTER_MS": "2500",
            "FW_SCREENSHOT": screenshot,
        })
        os.makedirs(env["XDG_CONFIG_HOME"])
        # The consent question is answered already, so no modal question blocks the launch.
        with open(os.path.join(env["XDG_CONFIG_HOME"], "com.draxo.Framewright.plist"), "wb") as f:
            plistlib.dump({"GA_ASKED": True, "GA_ENABLED": False}, f)
        # A marker left by a crashed session: this launch must see it and leave none behind.
        marker = os.path.join(env["XDG_STATE_HOME"], "Framewright", "session-running")
        os.makedirs(os.path.dirname(marker))
        with open(marker, "w") as f:
            f.write("pid 1\nsignal 11\n")

        result = subprocess.run([program], env=env, timeout=90, capture_output=True, text=True)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        if result.returncode != 0:
            raise SystemExit(f"the program ended with status {result.returncode}")
        if os.path.exists(marker):
            raise SystemExit("the crash marker is still there after a normal quit")
        if not os.path.exists(screenshot):
            raise SystemExit("no document window was showing")
        width, height = png_size(screenshot)
        if width < 800 or height < 560:
            raise SystemExit(f"the document window is {width}x{height}, smaller than its minimum")
        log = os.path.join(env["XDG_DATA_HOME"], "Draxo/Framewright/Logs/Framewright.log")
        if not os.path.exists(log):
            raise SystemExit("no log file was written")
        print(f"document window {width}x{height}: {screenshot}")


if __name__ == "__main__":
    main()
