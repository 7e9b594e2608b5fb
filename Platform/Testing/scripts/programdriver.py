"""Drives the real program from outside, as a user at the keyboard would.

Every program gets an X server of its own (Xvfb) and a private home folder, so several can
run side by side: keys go to the one window on that server, and nothing the program writes
reaches the user running the tests. Keys are typed with xdotool, windows are photographed with
xwd and asked to close as a window manager asks (WM_DELETE_WINDOW), and a project file is read
here as bytes (its top-level atoms, the newest movie atom, the video samples it lists),
independently of the program's own reader.

The tests of every area import it: their registration puts this folder on PYTHONPATH.
"""
import ctypes
import hashlib
import json
import os
import plistlib
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

from movieatoms import atoms

PREFERENCES = "com.draxo.Framewright.plist"
# The title of the sheet a fresh launch shows over its untitled window.
NEW_PROJECT_SHEET = "Give your new Clip a File Name"


class DriverError(Exception):
    pass


def require_tool(name):
    """The path of a tool the tests need; its absence is a failure, never a skip."""
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    raise DriverError(f"{name} is missing (scripts/install-deps installs it)")


def wait_until(condition, timeout, what, interval=0.02):
    """Polls `condition` until it answers something true; the timeout only bounds a hang."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriverError(f"timed out waiting for {what}")
        time.sleep(interval)


class Display:
    """An X server of one's own: Xvfb picks a free display number and tells it."""

    def __init__(self, width=1280, height=900):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [require_tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            number = answer.readline().strip()
        if not number:
            self.process.kill()
            raise DriverError("Xvfb did not start")
        self.name = f":{number}"
        self.xlib = None
        self.connection = None

    def close(self):
        if self.connection:
            self.xlib.XCloseDisplay(self.connection)
        self.process.terminate()
        self.process.wait(timeout=10)

    def request_close(self, window):
        """Asks a window to close as a window manager's close button does."""
        if not self.connection:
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
                raise DriverError(f"cannot open the display {self.name}")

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
        event.client.window = int(window)
        event.client.message_type = self.xlib.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.xlib.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        self.xlib.XSendEvent(self.connection, int(window), 0, 0, ctypes.byref(event))
        self.xlib.XFlush(self.connection)


class Home:
    """A private home and XDG folders under `root`, the consent question answered and the
    given user defaults set; `env` is the environment to start the program with."""

    def __init__(self, root, defaults=None):
        self.root = root
        env = dict(os.environ)
        env.update({
            "HOME": root,
            "XDG_CONFIG_HOME": os.path.join(root, ".config"),
            "XDG_DATA_HOME": os.path.join(root, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(root, ".cache"),
            "XDG_STATE_HOME": os.path.join(root, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(root, ".run"),
        })
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        # Nothing from the caller's session: no desktop bus, no other display, no quit timer.
        for key in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "FW_QUIT_AFTER_MS", "FW_SCREENSHOT",
                    "QT_QPA_PLATFORM"):
            env.pop(key, None)
        self.env = env
        values = {"GA_ASKED": True, "GA_ENABLED": False}
        values.update(defaults or {})
        with open(self.preferences_path(), "wb") as f:
            plistlib.dump(values, f)

    def preferences_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], PREFERENCES)

    def defaults(self):
        """The user defaults as the program left them."""
        with open(self.preferences_path(), "rb") as f:
            return plistlib.load(f)

    def marker_path(self):
        """The file a running session keeps; found at a launch, it tells of a crash."""
        return os.path.join(self.env["XDG_STATE_HOME"], "Framewright", "session-running")

    def plant_crash_marker(self):
        """What a crashed session leaves behind."""
        os.makedirs(os.path.dirname(self.marker_path()), exist_ok=True)
        with open(self.marker_path(), "w") as f:
            f.write("pid 1\nsignal 11\n")

    def log_path(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Draxo/Framewright/Logs/Framewright.log")

    def log(self):
        """The program's own log file, or "" before it wrote one."""
        if not os.path.exists(self.log_path()):
            return ""
        with open(self.log_path(), encoding="utf-8", errors="replace") as f:
            return f.read()


class Program:
    """The program on its own display; `arguments` are the files it opens."""

    def __init__(self, program, env, display, arguments=(), log=None):
        self.display = display
        self.env = dict(env, DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
        self.log = log
        self.output = open(log, "ab") if log else subprocess.DEVNULL
        self.process = subprocess.Popen([program, *arguments], env=self.env, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.window = None

    def xdotool(self, *arguments):
        result = subprocess.run([require_tool("xdotool"), *arguments], env=self.env, capture_output=True,
                                text=True, timeout=30)
        return result.stdout.strip() if result.returncode == 0 else None

    def running(self):
        return self.process.poll() is None

    def window_titled(self, title, timeout=60):
        """Waits for a visible window of this program whose title holds `title` (a regular
        expression), gives it the keyboard and answers its id."""
        def find():
            if not self.running():
                raise DriverError(f"the program ended with status {self.process.returncode}")
            found = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", title)
            return found.split()[-1] if found else None
        self.window = wait_until(find, timeout, f"a window titled {title!r}", interval=0.05)
        self.focus()
        return self.window

    def windows(self):
        """The ids of this program's visible windows."""
        found = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", ".")
        return found.split() if found else []

    def window_names(self):
        """This program's visible windows: id to title."""
        named = {}
        for window in self.windows():
            name = self.xdotool("getwindowname", window)
            if name:
                named[window] = name
        return named

    def window_named(self, title):
        """The id of a visible window whose title is exactly `title`, or None."""
        return next((window for window, name in self.window_names().items() if name == title), None)

    def request_close(self, window):
        self.display.request_close(window)

    def focus(self, window=None):
        if window:
            self.window = window
        self.xdotool("windowfocus", "--sync", self.window)

    def key(self, *keys):
        """Types the keys (xdotool names: "space", "ctrl+s", "Return") to the focused window."""
        if self.xdotool("key", "--clearmodifiers", *keys) is None:
            raise DriverError(f"xdotool could not press {' '.join(keys)}")

    def type_text(self, text):
        self.xdotool("type", "--delay", "10", text)

    def window_title(self):
        return self.xdotool("getwindowname", self.window)

    def screenshot(self, png_path, window=None, timeout=30):
        """The window's pixels (from the X server, as the user sees them) as a PNG, once the
        window has drawn (a window just shown is black, then one flat colour, until it paints)."""
        def drawn():
            result = subprocess.run([require_tool("xwd"), "-silent", "-id", window or self.window],
                                    env=self.env, capture_output=True, timeout=30)
            if result.returncode != 0:
                raise DriverError(f"xwd failed: {result.stderr.decode(errors='replace')}")
            return xwd_to_png(result.stdout, png_path)
        wait_until(drawn, timeout, "the window to draw", interval=0.1)
        return png_path

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=30)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            if self.log:
                self.output.close()

    def stop(self):
        if self.running():
            self.kill()
        if self.log and not self.output.closed:
            self.output.close()


# --- pictures ---------------------------------------------------------------------------------

def xwd_to_png(data, png_path):
    """Converts an xwd dump of a TrueColor window (24 or 32 bits a pixel, 8 bits a channel)
    to an RGB PNG; answers whether the picture looks drawn: at least a few colours on a coarse
    grid of its pixels."""
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise DriverError(f"unexpected xwd version {version}")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    if bits_per_pixel not in (24, 32) or masks != (0xFF0000, 0xFF00, 0xFF):
        raise DriverError(f"xwd picture with {bits_per_pixel} bits a pixel and masks {masks}")
    step = bits_per_pixel // 8
    # Where red, green and blue lie in a pixel's bytes.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    pixels = data[header_size + 12 * colours:]
    rows = bytearray()
    colours = set()
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        row = bytearray(3 * width)
        row[0::3], row[1::3], row[2::3] = line[red::step], line[green::step], line[blue::step]
        rows.append(0)
        rows.extend(row)
        if y % 7 == 0:
            colours.update(bytes(row[x:x + 3]) for x in range(0, 3 * width, 21))
    write_png(png_path, width, height, bytes(rows))
    return len(colours) >= 8


def png_size(path):
    """(width, height) of a PNG file."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise DriverError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def write_png(path, width, height, filtered_rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(filtered_rows, 6)))
        f.write(chunk(b"IEND", b""))


# --- project files, read as bytes --------------------------------------------------------------

def top_level_atoms(f):
    """(type, offset, size, header size) of every complete top-level atom of the open file `f`;
    a size of 0 runs to the end. Stops at an atom cut off by the end of the file."""
    f.seek(0, os.SEEK_END)
    end = f.tell()
    found, pos = [], 0
    while end - pos >= 8:
        f.seek(pos)
        head = f.read(16)
        size, kind = struct.unpack(">I4s", head[:8])
        header = 8
        if size == 1:
            if len(head) < 16:
                break
            size = struct.unpack(">Q", head[8:16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or size > end - pos:
            break
        found.append((kind.decode("latin-1"), pos, size, header))
        pos += size
    return found


def children(data, start, end):
    """(type, body start, end) of each atom in data[start:end]."""
    for kind, body, stop in atoms(data, start, end):
        yield kind.decode("latin-1"), body, stop


def child(data, start, end, *path):
    for kind, body, stop in children(data, start, end):
        if kind == path[0]:
            return (body, stop) if len(path) == 1 else child(data, body, stop, *path[1:])
    return None


def video_samples(data, movie_body, movie_end):
    """(offset, size) of every sample of the movie's first video track, in decode order."""
    for kind, body, stop in children(data, movie_body, movie_end):
        if kind != "trak":
            continue
        handler = child(data, body, stop, "mdia", "hdlr")
        if not handler or data[handler[0] + 8:handler[0] + 12] != b"vide":
            continue
        table = child(data, body, stop, "mdia", "minf", "stbl")
        if not table:
            raise DriverError("a video track without a sample table")
        sizes = child(data, *table, "stsz")
        chunks = child(data, *table, "stco") or child(data, *table, "co64")
        per_chunk = child(data, *table, "stsc")
        wide = child(data, *table, "co64") is not None
        uniform, count = struct.unpack(">II", data[sizes[0] + 4:sizes[0] + 12])
        sample_sizes = [uniform] * count if uniform else list(
            struct.unpack(f">{count}I", data[sizes[0] + 12:sizes[0] + 12 + 4 * count]))
        chunk_count = struct.unpack(">I", data[chunks[0] + 4:chunks[0] + 8])[0]
        chunk_offsets = list(struct.unpack(f">{chunk_count}{'Q' if wide else 'I'}",
                                           data[chunks[0] + 8:chunks[0] + 8 + (8 if wide else 4) * chunk_count]))
        entries = struct.unpack(">I", data[per_chunk[0] + 4:per_chunk[0] + 8])[0]
        runs = [struct.unpack(">III", data[per_chunk[0] + 8 + 12 * i:per_chunk[0] + 20 + 12 * i])
                for i in range(entries)]
        samples, index = [], 0
        for n, offset in enumerate(chunk_offsets, start=1):
            per = next((r[1] for r in reversed(runs) if r[0] <= n), 0)
            for _ in range(per):
                if index >= count:
                    break
                samples.append((offset, sample_sizes[index]))
                offset += sample_sizes[index]
                index += 1
        return samples
    return []


class SavedState:
    """The state a project file holds for a reader that takes its newest complete movie atom."""

    def __init__(self, movie_offset, live_movies, frame_hashes):
        self.movie_offset = movie_offset
        self.live_movies = live_movies  # how many 'moov' atoms are not turned into free space
        self.frame_hashes = frame_hashes

    @property
    def settled(self):
        """A save is over: its movie atom is the only one left."""
        return self.live_movies == 1


def read_saved_state(path, cache=None):
    """The newest complete movie atom of the file and the MD5 of every video sample it lists,
    or None when there is none. `cache` (a dict) keeps hashes of samples between calls."""
    cache = {} if cache is None else cache
    with open(path, "rb") as f:
        movies = [a for a in top_level_atoms(f) if a[0] == "moov"]
        if not movies:
            return None
        _, offset, size, header = movies[-1]
        f.seek(offset)
        movie = f.read(size)
        f.seek(0, os.SEEK_END)
        length = f.tell()
        hashes = []
        for sample in video_samples(movie, header, size):
            if sample not in cache:
                start, count = sample
                if start + count > length:
                    raise DriverError(f"a sample at {start}+{count} lies past the end of the file")
                f.seek(start)
                cache[sample] = hashlib.md5(f.read(count)).hexdigest()
            hashes.append(cache[sample])
    return SavedState(offset, len(movies), hashes)


def ffprobe(path):
    """(exit status, error output, frame count of the first video stream) as ffprobe sees the
    file, the packets counted by reading them."""
    result = subprocess.run(
        [require_tool("ffprobe"), "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
         "stream=codec_type,nb_read_packets", "-of", "csv=p=0", path],
        capture_output=True, text=True, timeout=60)
    fields = result.stdout.strip().split(",")
    frames = int(fields[1]) if len(fields) == 2 and fields[1].isdigit() else -1
    return result.returncode, result.stderr.strip(), frames


def open_with_checker(checker, path, env):
    """What the program's own reader makes of a project (FWProjectCheck): a dict with "frames"
    (MD5 of each frame in play order), or with "error" when the program would refuse it."""
    result = subprocess.run([checker, path], env=dict(env, QT_QPA_PLATFORM="offscreen"), capture_output=True,
                            text=True, timeout=120)
    try:
        answer = json.loads(result.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        answer = {"error": f"no answer (status {result.returncode}): {result.stderr.strip()[-300:]}"}
    if result.returncode != 0 and "error" not in answer:
        answer["error"] = f"status {result.returncode}"
    return answer


class Workplace:
    """A user of the program: a private home, an X server and one project file."""

    def __init__(self, program, name, defaults=None):
        self.program = program
        self.root = tempfile.mkdtemp(prefix="fw-user-")
        self.home = Home(self.root, dict({"DebugTestVideoDevice": True}, **(defaults or {})))
        self.env = self.home.env
        self.project = os.path.join(self.root, "Projects", f"{name}.mov")
        self.title = name
        os.makedirs(os.path.dirname(self.project))
        self.display = Display()
        self.log = os.path.join(self.root, "program.log")

    def close(self):
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, arguments=()):
        return Program(self.program, self.env, self.display, arguments, log=self.log)

    def open_project(self):
        """The program started with the project, its window showing and holding the keyboard."""
        program = self.start([self.project])
        try:
            program.window_titled(self.title)
        except BaseException:
            program.stop()
            raise
        return program

    def create_project(self, program):
        """Makes the project through the new-project sheet a fresh launch shows: its file name
        typed, Return. Waits for the project's window."""
        program.window_titled(NEW_PROJECT_SHEET)
        program.type_text(self.project)
        program.key("Return")
        program.window_titled(self.title)
        wait_until(lambda: os.path.exists(self.project), 30, "the project file")

    def capture(self, program, timeout=60):
        """One press of the space bar that puts a frame in the file. A press the program does
        not answer within a few seconds (the camera still starting) is made again."""
        size = os.path.getsize(self.project)
        deadline = time.monotonic() + timeout
        while True:
            program.key("space")
            try:
                return wait_until(lambda: os.path.getsize(self.project) > size, 3, "a captured frame")
            except DriverError:
                if time.monotonic() > deadline:
                    raise DriverError("no press of the space bar captured a frame")

    def save(self, program, timeout=60):
        """Ctrl+S; answers the saved state once the file holds that save and nothing older and
        the window's title no longer marks unsaved changes (every frame captured so far is in
        the file, so one save must clear the mark)."""
        before = read_saved_state(self.project)
        program.key("ctrl+s")

        def saved():
            state = read_saved_state(self.project)
            if state and state.settled and (not before or state.movie_offset != before.movie_offset):
                return state
            return None
        state = wait_until(saved, timeout, "the save to finish")
        try:
            wait_until(lambda: not (program.window_title() or "*").endswith("*"), 3, "a saved title")
        except DriverError:
            raise DriverError("the window still shows unsaved changes after saving") from None
        return state
