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
import os
import subprocess
import sys
import tempfile
import time

import programdriver as drv

# Only ends a hang: every wait below is for a window or an exit the program must reach.
HANG_LIMIT = 60

WELCOME_TITLE = "Welcome to Framewright"
CRASH_PROMPT_TITLE = "Help Us Improve Framewright!"
FEEDBACK_TITLE = "Feedback"


def fail(message):
    raise SystemExit(f"FAIL: {message}")


class Launch:
    """One start of a program on the test's display, its output kept for the report."""

    def __init__(self, display, program, home, name):
        self.name = name
        handle, self.output = tempfile.mkstemp(prefix="output-", suffix=".log", dir=home.root)
        os.close(handle)
        self.program = drv.Program(program, home.env, display, log=self.output)
        self.process = self.program.process

    def wait_for(self, what, condition):
        try:
            return drv.wait_until(lambda: self.running_or_fail(what) and condition(), HANG_LIMIT, what, 0.1)
        except drv.DriverError:
            fail(f"no {what} (windows: {sorted(self.program.window_names().values())})")

    def running_or_fail(self, what):
        if not self.program.running():
            fail(f"the program ended (status {self.process.returncode}) while waiting for {what}")
        return True

    def wait_for_window(self, title):
        return self.wait_for(f"window \"{title}\"", lambda: self.program.window_named(title))

    def wait_until_closed(self, title):
        self.wait_for(f"{title} closed", lambda: self.program.window_named(title) is None)

    def document_window(self):
        return next((window for window, name in self.program.window_names().items() if name.startswith("Untitled")),
                    None)

    def wait_for_document_window(self):
        return self.wait_for("document window", self.document_window)

    def screenshot(self, window, path):
        """Saves a picture of the window once it has been drawn."""
        try:
            self.program.screenshot(path, window, timeout=HANG_LIMIT)
        except drv.DriverError as error:
            fail(f"no picture of window {window} for {os.path.basename(path)}: {error}")
        width, height = drv.png_size(path)
        print(f"picture {width}x{height}: {path}")

    def press(self, window, key):
        """Gives the window the keyboard focus and presses a key, as the user would."""
        try:
            self.program.focus(window)
            self.program.key(key)
        except drv.DriverError as error:
            fail(str(error))

    def quit_by_closing_windows(self):
        """Closes the program's windows as the user would, the document's own sheet before the
        document window; when the last window closes the program quits."""
        self.wait_for_document_window()
        limit = time.monotonic() + HANG_LIMIT
        while self.program.running() and time.monotonic() < limit:
            windows = self.program.window_names()
            for window in sorted(windows, key=lambda w: windows[w].startswith("Untitled")):
                self.program.request_close(window)
            time.sleep(0.5)
        self.finish()

    def finish(self):
        try:
            status = self.program.wait(HANG_LIMIT)
        except subprocess.TimeoutExpired:
            self.program.stop()
            self.print_output()
            fail(f"{self.name}: the program did not quit")
        self.print_output()
        if status != 0:
            fail(f"{self.name}: the program ended with status {status}")

    def print_output(self):
        with open(self.output, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if text:
            sys.stdout.write(f"--- output of {self.name} ---\n{text}")

    def kill(self):
        self.program.stop()


def store_edition_welcomes_once(display, program, artifacts, root):
    home = drv.Home(os.path.join(root, "store"))

    first = Launch(display, program, home, "store edition, first launch")
    try:
        welcome = first.wait_for_window(WELCOME_TITLE)
        # The assistant is modal and comes before the launch goes on.
        if first.document_window() is not None:
            fail("the document window opened before the welcome assistant was closed")
        first.screenshot(welcome, os.path.join(artifacts, "first-launch-welcome.png"))
        first.program.request_close(welcome)
        first.wait_until_closed(WELCOME_TITLE)
        first.screenshot(first.wait_for_document_window(), os.path.join(artifacts, "first-launch-after-welcome.png"))
        first.quit_by_closing_windows()
    finally:
        first.kill()
    if home.defaults().get("AppStoreWelcomeWasShown") is not True:
        fail(f"the welcome assistant was not recorded as shown: {home.defaults()}")

    second = Launch(display, program, home, "store edition, second launch")
    try:
        second.wait_for_document_window()
        if second.program.window_named(WELCOME_TITLE) is not None:
            fail("the second launch showed the welcome assistant again")
        second.quit_by_closing_windows()
    finally:
        second.kill()


def crash_offers_feedback(display, program, artifacts, root):
    home = drv.Home(os.path.join(root, "download"))
    home.plant_crash_marker()

    launch = Launch(display, program, home, "download edition after a crash")
    try:
        prompt = launch.wait_for_window(CRASH_PROMPT_TITLE)
        if launch.program.window_named(WELCOME_TITLE) is not None:
            fail("the download edition showed the welcome assistant")
        launch.screenshot(prompt, os.path.join(artifacts, "after-crash-prompt.png"))
        # The prompt's first button, Feedback..., has the focus.
        launch.press(prompt, "space")
        feedback = launch.wait_for_window(FEEDBACK_TITLE)
        launch.wait_for("crash-report mode in the log", lambda: "Asking for a crash report." in home.log())
        launch.screenshot(feedback, os.path.join(artifacts, "after-crash-feedback.png"))
        if launch.program.window_named(CRASH_PROMPT_TITLE) is not None:
            fail("the crash prompt stayed open after Feedback...")
        launch.program.request_close(feedback)
        launch.wait_until_closed(FEEDBACK_TITLE)
        launch.quit_by_closing_windows()
    finally:
        launch.kill()
    if os.path.exists(home.marker_path()):
        fail("the crash marker is still there after a normal quit")


def main():
    download_program, store_program, artifacts = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(artifacts, exist_ok=True)
    try:
        for name in ("xdotool", "xwd", "Xvfb"):
            drv.require_tool(name)
        display = drv.Display(1600, 1200)
    except drv.DriverError as error:
        fail(str(error))
    try:
        with tempfile.TemporaryDirectory() as root:
            store_edition_welcomes_once(display, store_program, artifacts, root)
            crash_offers_feedback(display, download_program, artifacts, root)
    finally:
        display.close()
    print("start-up assistants: welcome once in the store edition, crash-report feedback after a crash")


if __name__ == "__main__":
    main()
