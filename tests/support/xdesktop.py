"""A private X desktop for end-to-end tests: an Xvfb display of its own with
openbox as window manager (without one, windows are never activated and keys
never reach them), a scratch folder, xdotool input and screen pixels.

    with XDesktop("tarnix-e2e-") as desk:
        editor = desk.start([tarnix], cwd=desk.folder)
        main_window = desk.wait_window("^Tarnix")
        desk.xdo("key", "ctrl+o")

Everything started through it is stopped and the folder removed on exit."""

import ctypes
import ctypes.util
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

REQUIRED_PROGRAMS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo")


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def start_display():
    """Starts Xvfb on a free display number; returns the process and ":N"."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number


def wait_for_window_manager(env):
    deadline = time.time() + 15
    while time.time() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                               capture_output=True, text=True)
        if "window id" in probe.stdout:
            return
        time.sleep(0.1)
    fail("the window manager did not start")


def stop_processes(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab(display, x, y, w, h):
    """The 0xRRGGBB pixels of a screen rectangle, row after row."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.encode())
    if not d:
        fail("cannot open the display for reading pixels")
    try:
        image = x11.XGetImage(d, x11.XDefaultRootWindow(d), x, y, w, h, 0xFFFFFFFF, 2)
        if not image:
            fail("XGetImage failed")
        img = image.contents
        if img.bits_per_pixel != 32:
            fail("unexpected screen depth %d" % img.bits_per_pixel)
        raw = ctypes.string_at(img.data, img.bytes_per_line * h)
        return [int.from_bytes(raw[row * img.bytes_per_line + col * 4:row * img.bytes_per_line + col * 4 + 3],
                               "little") for row in range(h) for col in range(w)]
    finally:
        x11.XCloseDisplay(d)


def wait_exit(process, after, timeout=15):
    """Fails unless the process ends, with exit code 0, within the timeout;
    after says what should have ended it."""
    try:
        code = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("the editor did not end " + after)
    if code != 0:
        fail("the editor exited with %d" % code)


def find_view(display, wx, wy, wh):
    """The screen point of cell (0,0) of an unscrolled map: the top-left of
    the black view below the tool bar of the main window at (wx, wy)."""
    column = grab(display, wx + 300, wy, 1, wh)
    top = next((y for y in range(1, len(column) - 100)
                if column[y - 1] != 0 and all(p == 0 for p in column[y:y + 100])), None)
    if top is None:
        fail("could not find the map view")
    return wx, wy + top


def write_png(path, pixels, w, h):
    """Writes 0xRRGGBB pixels as an RGB PNG (test artefacts)."""
    rows = bytearray()
    for row in range(h):
        rows.append(0)
        for p in pixels[row * w:(row + 1) * w]:
            rows += bytes(((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


class XDesktop:
    def __init__(self, prefix):
        self.prefix = prefix
        self.processes = []
        self.folder = None
        self.display = None
        self.env = None

    def __enter__(self):
        for program in REQUIRED_PROGRAMS:
            if not shutil.which(program):
                fail(program + " is not installed")
        self.folder = tempfile.mkdtemp(prefix=self.prefix)
        try:
            xvfb, self.display = start_display()
            self.processes.append(xvfb)
            self.env = dict(os.environ, DISPLAY=self.display, HOME=self.folder, XDG_CONFIG_HOME=self.folder,
                            XDG_STATE_HOME=os.path.join(self.folder, "state"),
                            XDG_RUNTIME_DIR=self.folder, QT_QPA_PLATFORM="xcb")
            self.env.pop("WAYLAND_DISPLAY", None)
            self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for_window_manager(self.env)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, kind, value, trace):
        stop_processes(self.processes)
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def start(self, command, cwd=None, stderr=None, stdout=subprocess.DEVNULL):
        """Starts a program on the display; it is stopped on exit."""
        process = subprocess.Popen([str(c) for c in command], env=self.env, cwd=cwd or self.folder,
                                   stdout=stdout, stderr=stderr)
        self.processes.append(process)
        return process

    def run(self, *command, check=True):
        return subprocess.run([str(c) for c in command], env=self.env, capture_output=True, text=True,
                              check=check)

    def xdo(self, *args, pause=0.15):
        result = self.run("xdotool", *args, check=False)
        if result.returncode != 0:
            fail("xdotool %s failed: %s" % (" ".join(str(a) for a in args), result.stderr))
        time.sleep(pause)
        return result.stdout

    def wait_window(self, name, timeout=20, newest=False):
        """A visible window whose title matches; the first found, or the newest."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", name, check=False).stdout.split()
            if found:
                return found[-1] if newest else found[0]
            time.sleep(0.2)
        fail("no window named %r appeared" % name)

    def wait_gone(self, window, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.run("xdotool", "getwindowname", window, check=False).returncode != 0:
                return
            if "IsViewable" not in self.run("xwininfo", "-id", window, check=False).stdout:
                return
            time.sleep(0.2)
        fail("window %s did not close" % window)

    def wait_title(self, window, pattern, timeout=10):
        """Waits until the window's title matches the pattern."""
        deadline = time.time() + timeout
        title = ""
        while time.time() < deadline:
            title = self.run("xdotool", "getwindowname", window, check=False).stdout.strip()
            if re.match(pattern, title):
                return
            time.sleep(0.1)
        fail("the title is %r, expected %r" % (title, pattern))

    def type_into_dialog(self, title, text):
        """Types text into the focused field of a dialog (replacing what it
        suggests) and presses Return."""
        dialog = self.wait_window(title)
        self.xdo("windowactivate", "--sync", dialog, pause=0.5)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", "30", text)
        self.xdo("key", "Return", pause=0.8)

    def other_window(self, pid, known, timeout=10):
        """A titled window of the process that is none of `known` (a question,
        a dialog)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False).stdout.split()
            others = [w for w in found if w not in known and
                      self.run("xdotool", "getwindowname", w, check=False).stdout.strip() != ""]
            if others:
                return others[-1]
            time.sleep(0.2)
        fail("no new window of process %d appeared" % pid)

    def lay_out_demo(self, run_folder, maps=None):
        """Copies the demo map and tileset of the run folder into maps (the
        desktop's folder by default) and links the driver folder into the
        desktop's folder, so the editor started there finds SYS/BLITDRV.DLL."""
        maps = maps or self.folder
        for name in ("demo.map", "demo.tix"):
            shutil.copy(os.path.join(run_folder, name), os.path.join(maps, name))
        os.symlink(os.path.abspath(os.path.join(run_folder, "SYS")), os.path.join(self.folder, "SYS"))

    def open_in_editor(self, tarnix, cwd, map_path, clean_title, stderr=None):
        """Starts the editor in cwd and opens map_path with Ctrl+O and the
        real file dialog; returns the process and the main window."""
        editor = self.start([tarnix], cwd=cwd, stderr=stderr)
        main_window = self.wait_window("^Tarnix v0.99999$")
        self.xdo("windowactivate", "--sync", main_window, pause=0.8)
        self.xdo("key", "ctrl+o", pause=0.6)
        self.type_into_dialog("^Load Map$", map_path)
        self.wait_title(main_window, clean_title)
        self.xdo("windowactivate", "--sync", main_window, pause=0.8)
        return editor, main_window

    def geometry(self, window):
        """Position and size as xdotool reports them."""
        values = {}
        for line in self.xdo("getwindowgeometry", "--shell", window, pause=0).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def absolute_geometry(self, window):
        """The window's own area on the screen, as xwininfo reports it."""
        info = self.run("xwininfo", "-id", window).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame."""
        out = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False).stdout
        numbers = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])]
        return tuple(numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def outer_rect(self, window):
        """left, top, right, bottom of the window with its frame."""
        x, y, w, h = self.absolute_geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, x + w + right, y + h + bottom

    def click(self, x, y, button=1):
        self.xdo("mousemove", x, y)
        self.xdo("click", button)
