#!/usr/bin/env python3
"""Starts the real programs on a private X server, as a user would, and watches their windows.

- The store edition, first launch on a fresh home: the welcome assistant shows before the
  document window; closing it lets the launch go on. The second launch with the same home
  shows no welcome assistant.
- The download edition (what `make run` starts) after a crashed session: no welcome assistant;
  the crash prompt offers feedback, and its Feedback... button opens the feedback assistant,
  which asks for a crash report.

Each program quits through its own windows (closing the last one is a quit request) and must
end with status 0. Pictures of the windows go to the artifact folder.

Usage: program-startup-assistants-test.py <download program> <store program> <artifact folder>
"""
import ctypes
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Only ends a hang: every wait below is for a window or an exit the program must reach.
HANG_LIMIT = 60

WELCOME_TITLE = "Welcome to Framewright"
CRASH_PROMPT_TITLE = "Help Us Improve Framewright!"
FEEDBACK_TITLE = "Feedback"


def fail(message):
    raise SystemExit(f"FAIL: {message}")


def tool(name):
    path = shutil.which(name)
    if not path:
        fail(f"{name} is not installed (scripts/install-deps installs it)")
    return path


class PrivateDisplay:
    """An X server of this test's own, so that no other test takes the keyboard focus."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            [tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    fail("the private X server did not start")
                number += chunk
        self.name = f":{number.decode().strip()}"
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XInternAtom.restype = ctypes.c_ulong
        self.xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                         ctypes.c_void_p]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.connection = self.xlib.XOpenDisplay(self.name.encode())
        if not self.connection:
            fail(f"cannot open the private display {self.name}")

    def close(self):
        self.xlib.XCloseDisplay(self.connection)
        self.server.terminate()
        self.server.wait()

    def run(self, *arguments):
        env = dict(os.environ, DISPLAY=self.name)
        return subprocess.run([tool("xdotool"), *arguments], env=env, capture_output=True, text=True)

    def windows(self):
        """The mapped top-level windows by name."""
        found = self.run("search", "--onlyvisible", "--name", ".")
        named = {}
        for line in found.stdout.split():
            name = self.run("getwindowname", line).stdout.strip()
            if name:
                named[int(line)] = name
        return named

    def window_named(self, title):
        for window, name in self.windows().items():
            if name == title:
                return window
        return None

    def wait_for(self, what, condition, program=None):
        limit = time.monotonic() + HANG_LIMIT
        while time.monotonic() < limit:
            result = condition()
            if result:
                return result
            if program is not None and program.poll() is not None:
                fail(f"the program ended (status {program.returncode}) while waiting for {what}")
            time.sleep(0.1)
        fail(f"no {what} (windows: {sorted(self.windows().values())})")

    def request_close(self, window):
        """Asks a window to close as a window manager's close button does."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.display = self.connection
        event.client.window = window
        event.client.message_type = self.xlib.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.xlib.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        self.xlib.XSendEvent(self.connection, window, 0, 0, ctypes.byref(event))
        self.xlib.XFlush(self.connection)

    def press(self, window, key):
        """Gives the window the keyboard focus and presses a key, as the user would."""
        self.run("windowfocus", "--sync", str(window))
        pressed = self.run("key", "--clearmodifiers", key)
        if pressed.returncode != 0:
            fail(f"xdotool could not press {key}: {pressed.stderr}")

    def screenshot(self, window, path):
        """Saves a picture of the window once it has been drawn (a window just mapped is
        still blank)."""
        env = dict(os.environ, DISPLAY=self.name)

        def drawn():
            dump = subprocess.run([tool("xwd"), "-silent", "-id", str(window)], env=env, capture_output=True)
            if dump.returncode != 0:
                fail(f"xwd could not read window {window}: {dump.stderr.decode()}")
            width, height, rows = decode_xwd(dump.stdout)
            colours = {rows[y][x * 3:x * 3 + 3] for y in range(0, height, 7) for x in range(0, width, 7)}
            return (width, height, rows) if len(colours) >= 8 else None

        width, height, rows = self.wait_for(f"drawn window {window} for {os.path.basename(path)}", drawn)
        write_png(path, width, height, rows)
        print(f"picture {width}x{height}: {path}")


def decode_xwd(data):
    """The pixels of an xwd dump of a true-colour window, as rows of RGB bytes."""
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[0:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
        fail(f"unexpected xwd dump (version {version}, format {pixmap_format}, {bits_per_pixel} bits)")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(red_mask), shift(green_mask), shift(blue_mask)]
    size = bits_per_pixel // 8
    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        line = data[start:start + width * size]
        if size == 4:
            pixels = struct.unpack(f"{order}{width}I", line)
        else:
            pixels = [int.from_bytes(line[x * 3:x * 3 + 3], "little" if order == "<" else "big") for x in range(width)]
        row = bytearray(width * 3)
        for x, pixel in enumerate(pixels):
            row[x * 3] = (pixel >> shifts[0]) & 0xFF
            row[x * 3 + 1] = (pixel >> shifts[1]) & 0xFF
            row[x * 3 + 2] = (pixel >> shifts[2]) & 0xFF
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


class Profile:
    """A fresh home for the program, the consent question already answered."""

    def __init__(self, root):
        self.home = root
        self.env = {
            "HOME": root,
            "XDG_CONFIG_HOME": os.path.join(root, ".config"),
            "XDG_DATA_HOME": os.path.join(root, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(root, ".cache"),
            "XDG_STATE_HOME": os.path.join(root, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
        }
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        with open(self.defaults_path(), "wb") as f:
            plistlib.dump({"GA_ASKED": True, "GA_ENABLED": False}, f)

    def defaults_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "com.draxo.Framewright.plist")

    def defaults(self):
        with open(self.defaults_path(), "rb") as f:
            return plistlib.load(f)

    def marker_path(self):
        return os.path.join(self.env["XDG_STATE_HOME"], "Framewright", "session-running")

    def plant_crash_marker(self):
        os.makedirs(os.path.dirname(self.marker_path()), exist_ok=True)
        with open(self.marker_path(), "w") as f:
            f.write("pid 1\nsignal 11\n")

    def log(self):
        path = os.path.join(self.env["XDG_DATA_HOME"], "Draxo/Framewright/Logs/Framewright.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()


class Launch:
    def __init__(self, display, program, profile, name):
        self.display = display
        self.name = name
        env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "FW_QUIT_AFTER_MS")}
        env.update(profile.env)
        env["DISPLAY"] = display.name
        env["QT_QPA_PLATFORM"] = "xcb"
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program], env=env, stdout=self.output, stderr=subprocess.STDOUT)

    def wait_for_window(self, title):
        return self.display.wait_for(f"window \"{title}\"", lambda: self.display.window_named(title), self.process)

    def document_window(self):
        for window, name in self.display.windows().items():
            if name.startswith("Untitled"):
                return window
        return None

    def wait_for_document_window(self):
        return self.display.wait_for("document window", self.document_window, self.process)

    def quit_by_closing_windows(self):
        """Closes the program's windows as the user would, the document's own sheet before the
        document window; when the last window closes the program quits."""
        self.wait_for_document_window()
        limit = time.monotonic() + HANG_LIMIT
        while self.process.poll() is None and time.monotonic() < limit:
            windows = self.display.windows()
            for window in sorted(windows, key=lambda w: windows[w].startswith("Untitled")):
                self.display.request_close(window)
            time.sleep(0.5)
        self.finish()

    def finish(self):
        try:
            status = self.process.wait(timeout=HANG_LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            self.print_output()
            fail(f"{self.name}: the program did not quit")
        self.print_output()
        if status != 0:
            fail(f"{self.name}: the program ended with status {status}")

    def print_output(self):
        self.output.seek(0)
        text = self.output.read().decode(errors="replace")
        if text:
            sys.stdout.write(f"--- output of {self.name} ---\n{text}")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def store_edition_welcomes_once(display, program, artifacts, root):
    profile = Profile(os.path.join(root, "store"))

    first = Launch(display, program, profile, "store edition, first launch")
    try:
        welcome = first.wait_for_window(WELCOME_TITLE)
        # The assistant is modal and comes before the launch goes on.
        if first.document_window() is not None:
            fail("the document window opened before the welcome assistant was closed")
        display.screenshot(welcome, os.path.join(artifacts, "first-launch-welcome.png"))
        display.request_close(welcome)
        display.wait_for("welcome assistant closed", lambda: display.window_named(WELCOME_TITLE) is None,
                         first.process)
        display.screenshot(first.wait_for_document_window(),
                           os.path.join(artifacts, "first-launch-after-welcome.png"))
        first.quit_by_closing_windows()
    finally:
        first.kill()
    if profile.defaults().get("AppStoreWelcomeWasShown") is not True:
        fail(f"the welcome assistant was not recorded as shown: {profile.defaults()}")

    second = Launch(display, program, profile, "store edition, second launch")
    try:
        second.wait_for_document_window()
        if display.window_named(WELCOME_TITLE) is not None:
            fail("the second launch showed the welcome assistant again")
        second.quit_by_closing_windows()
    finally:
        second.kill()


def crash_offers_feedback(display, program, artifacts, root):
    profile = Profile(os.path.join(root, "download"))
    profile.plant_crash_marker()

    launch = Launch(display, program, profile, "download edition after a crash")
    try:
        prompt = launch.wait_for_window(CRASH_PROMPT_TITLE)
        if display.window_named(WELCOME_TITLE) is not None:
            fail("the download edition showed the welcome assistant")
        display.screenshot(prompt, os.path.join(artifacts, "after-crash-prompt.png"))
        # The prompt's first button, Feedback..., has the focus.
        display.press(prompt, "space")
        feedback = launch.wait_for_window(FEEDBACK_TITLE)
        display.wait_for("crash-report mode in the log", lambda: "Asking for a crash report." in profile.log(),
                         launch.process)
        display.screenshot(feedback, os.path.join(artifacts, "after-crash-feedback.png"))
        if display.window_named(CRASH_PROMPT_TITLE) is not None:
            fail("the crash prompt stayed open after Feedback...")
        display.request_close(feedback)
        display.wait_for("feedback assistant closed", lambda: display.window_named(FEEDBACK_TITLE) is None,
                         launch.process)
        launch.quit_by_closing_windows()
    finally:
        launch.kill()
    if os.path.exists(profile.marker_path()):
        fail("the crash marker is still there after a normal quit")


def main():
    download_program, store_program, artifacts = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(artifacts, exist_ok=True)
    for name in ("xdotool", "xwd", "Xvfb"):
        tool(name)
    display = PrivateDisplay()
    try:
        with tempfile.TemporaryDirectory() as root:
            store_edition_welcomes_once(display, store_program, artifacts, root)
            crash_offers_feedback(display, download_program, artifacts, root)
    finally:
        display.close()
    print("start-up assistants: welcome once in the store edition, crash-report feedback after a crash")


if __name__ == "__main__":
    main()
