"""What the packaging tests check of an installed editor: the files an
installation must hold, and the editor of that installation started in a
private X desktop from a folder that is not its own, with a map named on its
command line. It must come up with that map open, take its driver from the
installation, and keep its configuration and logs in the XDG folders, with
nothing left in the folder it was started from."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail  # noqa: E402,F401

OPENED_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
START_TITLE = r"^Tarnix v0\.99999$"

# Below the installation's root (the prefix, or /usr of an unpacked package).
INSTALLED_FILES = (
    "bin/tarnix",
    "bin/tarnix-tool",
    "share/tarnix/demo.map",
    "share/tarnix/demo.tix",
    "share/applications/tarnix.desktop",
    "share/mime/packages/tarnix.xml",
    "share/icons/hicolor/scalable/apps/tarnix.svg",
    "share/icons/hicolor/48x48/apps/tarnix.png",
    "share/icons/hicolor/256x256/apps/tarnix.png",
)
MAN_PAGES = ("share/man/man1/tarnix.1", "share/man/man1/tarnix-tool.1")


def check_files(root, driver):
    for name in INSTALLED_FILES + (driver,):
        if not os.path.isfile(os.path.join(root, name)):
            fail("the installation lacks " + name)
    for name in MAN_PAGES:
        if not any(os.path.isfile(os.path.join(root, name + ext)) for ext in ("", ".gz")):
            fail("the installation lacks the man page " + name)
    for program in ("bin/tarnix", "bin/tarnix-tool"):
        if not os.access(os.path.join(root, program), os.X_OK):
            fail(program + " is not executable")
    desktop = open(os.path.join(root, "share/applications/tarnix.desktop")).read()
    if not re.search(r"^Exec=tarnix %f$", desktop, re.M) or not re.search(r"^Icon=tarnix$", desktop, re.M):
        fail("the desktop entry does not start tarnix with the file or lacks its icon")
    if shutil.which("desktop-file-validate"):
        check = subprocess.run(["desktop-file-validate", os.path.join(root, "share/applications/tarnix.desktop")],
                               capture_output=True, text=True)
        if check.returncode != 0 or check.stdout.strip():
            fail("desktop-file-validate: " + check.stdout + check.stderr)


def check_command_lines(root):
    """--version and --help of both programs, and a refused option."""
    for program in ("tarnix", "tarnix-tool"):
        path = os.path.join(root, "bin", program)
        version = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=30)
        if version.returncode != 0 or not re.fullmatch(program + r" \d+\.\d+\n", version.stdout):
            fail("%s --version gave %d, %r" % (program, version.returncode, version.stdout))
        usage = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=30)
        if usage.returncode != 0 or "usage: " + program not in usage.stdout:
            fail("%s --help gave %d, %r" % (program, usage.returncode, usage.stdout[:200]))
    refused = subprocess.run([os.path.join(root, "bin", "tarnix"), "--no-such-option"], capture_output=True,
                             text=True, timeout=30)
    if refused.returncode != 2 or "--no-such-option" not in refused.stderr:
        fail("tarnix took an unknown option: %d, %r" % (refused.returncode, refused.stderr))


class Desk(XDesktop):
    def __init__(self, prefix):
        super().__init__(prefix)
        self.state_home = None
        self.config_home = None

    def __enter__(self):
        super().__enter__()
        # XDesktop makes the scratch folder HOME and XDG_CONFIG_HOME.
        self.config_home = self.env["XDG_CONFIG_HOME"]
        self.state_home = os.path.join(self.folder, "state")
        self.env["XDG_STATE_HOME"] = self.state_home
        return self

    def windows_of(self, process):
        found = self.run("xdotool", "search", "--onlyvisible", "--pid", str(process.pid), check=False).stdout.split()
        return [w for w in found if self.run("xdotool", "getwindowname", w, check=False).stdout.strip()]

    def wait_title(self, process, pattern, timeout=20):
        deadline = time.time() + timeout
        titles = []
        while time.time() < deadline:
            if process.poll() is not None:
                fail("the editor ended with %d before showing %r" % (process.returncode, pattern))
            titles = [(w, self.run("xdotool", "getwindowname", w, check=False).stdout.strip())
                      for w in self.windows_of(process)]
            for window, title in titles:
                if re.match(pattern, title):
                    return window
            time.sleep(0.2)
        fail("no window titled %r; there are %r" % (pattern, [t for _, t in titles]))

    def answer_box(self, process, caption):
        """Presses Return in the box with that caption; None: in the only
        window shown (a box with an empty caption, before the main window)."""
        if caption is None:
            deadline = time.time() + 20
            found = []
            while not found and time.time() < deadline:
                found = self.run("xdotool", "search", "--onlyvisible", "--pid", str(process.pid),
                                 check=False).stdout.split()
                time.sleep(0.2)
            if not found:
                fail("no box appeared")
            box = found[0]
        else:
            box = self.wait_title(process, "^" + re.escape(caption) + "$")
        self.xdo("windowactivate", "--sync", box, pause=0.4)
        self.xdo("key", "Return", pause=0.6)

    def exit_editor(self, process, main_window):
        self.xdo("windowactivate", "--sync", main_window, pause=0.6)
        self.xdo("key", "alt+f", pause=0.4)
        self.xdo("key", "x", pause=0.4)
        self.wait_exit(process)

    def wait_exit(self, process):
        try:
            code = process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            fail("the editor did not end")
        if code != 0:
            fail("the editor exited with %d" % code)


def run_installed_editor(desk, tarnix_command, driver_path, map_argument, start_folder):
    """Starts the installed editor with a map from start_folder; checks that it
    opened the map, where its files went, and that it ends with File/Exit."""
    os.makedirs(start_folder, exist_ok=True)
    before = set(os.listdir(start_folder))
    editor = desk.start(tarnix_command + [map_argument], cwd=start_folder, stderr=subprocess.DEVNULL)
    main_window = desk.wait_title(editor, OPENED_TITLE)

    config_folder = os.path.join(desk.config_home, "tarnix")
    state_folder = os.path.join(desk.state_home, "tarnix")
    if not os.path.isdir(config_folder):
        fail("the configuration folder %s was not made" % config_folder)
    mode = os.stat(state_folder).st_mode & 0o777
    if mode & 0o077:
        fail("the state folder is open to others (%o)" % mode)
    for log in ("tarnix.log", "blitdrv.log"):
        if not os.path.isfile(os.path.join(state_folder, log)):
            fail("%s is not in the state folder %s" % (log, state_folder))
    editor_log = open(os.path.join(state_folder, "tarnix.log"), "rb").read().decode("latin-1")
    if os.path.realpath(driver_path) not in editor_log and driver_path not in editor_log:
        fail("the log does not name the installation's driver %s:\n%s" % (driver_path, editor_log))
    left = set(os.listdir(start_folder)) - before
    if left:
        fail("the editor left %s in the folder it was started from" % sorted(left))
    desk.exit_editor(editor, main_window)


def run_refusals(desk, tarnix_command, start_folder):
    """A map that cannot be read is reported and the editor stays up; a driver
    named by user.cfg (in the configuration folder) wins over the
    installation's."""
    editor = desk.start(tarnix_command + ["no-such.map"], cwd=start_folder, stderr=subprocess.DEVNULL)
    desk.answer_box(editor, "Load Map")
    main_window = desk.wait_title(editor, START_TITLE)
    desk.exit_editor(editor, main_window)

    config = os.path.join(desk.config_home, "tarnix", "user.cfg")
    with open(config, "w") as out:
        out.write("graphdriver drivers/NOSUCH.SO\n")
    refused = desk.start(tarnix_command, cwd=start_folder, stderr=subprocess.DEVNULL)
    desk.answer_box(refused, None)
    desk.wait_exit(refused)
    log = open(os.path.join(desk.state_home, "tarnix", "tarnix.log"), "rb").read().decode("latin-1")
    wanted = os.path.join(desk.config_home, "tarnix", "drivers", "NOSUCH.SO")
    if wanted not in log:
        fail("the driver of user.cfg was not looked for as %s:\n%s" % (wanted, log))
    os.remove(config)
