#!/usr/bin/env python3
"""End-to-end test of the window system: the demo program runs in a private
Xvfb display with openbox as window manager (without one, windows are never
activated and keys never reach them), is driven with xdotool, and must report
the right messages with the right values."""

import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail  # noqa: E402


class Demo:
    def __init__(self, program, env, folder):
        self.errors = open(os.path.join(folder, "demo-stderr.txt"), "w+")
        self.process = subprocess.Popen([program], env=env, cwd=folder, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def expect(self, pattern, timeout=10.0, forbidden=None):
        deadline = time.time() + timeout
        while True:
            left = deadline - time.time()
            if left <= 0:
                fail("no line matching %r; the demo said: %s" % (pattern, self.seen[-20:]))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(line)
            if forbidden and re.fullmatch(forbidden, line):
                fail("unexpected line %r" % line)
            match = re.fullmatch(pattern, line)
            if match:
                return match


def main():
    if len(sys.argv) != 2:
        fail("usage: e2e_demo.py <demo program>")
    with XDesktop("winsys-e2e-") as desk:
        env = desk.env
        demo = Demo(sys.argv[1], env, desk.folder)
        desk.processes.append(demo.process)

        def xdo(*args):
            subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)
            time.sleep(0.15)

        # Activated under the window manager, the demo gives itself an exact
        # client size the way the graphics driver does.
        demo.expect(r"SIZE 0 300 200", timeout=20)
        ready = demo.expect(r"READY (-?\d+) (-?\d+) (-?\d+) (-?\d+)", timeout=20)
        cx, cy, mx, my = (int(v) for v in ready.groups())
        time.sleep(0.5)

        def click(x, y, button, modifiers):
            xdo("mousemove", cx + x, cy + y)
            for key in modifiers:
                xdo("keydown", key)
            xdo("click", button)
            for key in reversed(modifiers):
                xdo("keyup", key)

        # Buttons with Shift and Ctrl: client position and key flags.
        click(10, 20, 1, ["shift"])
        demo.expect(r"LBUTTONDOWN 10 20 0x5")
        demo.expect(r"LBUTTONUP 10 20 0x4")
        click(30, 40, 3, ["ctrl"])
        demo.expect(r"RBUTTONDOWN 30 40 0xa")
        demo.expect(r"RBUTTONUP 30 40 0x8")
        click(50, 60, 2, ["shift", "ctrl"])
        demo.expect(r"MBUTTONDOWN 50 60 0x1c")
        demo.expect(r"MBUTTONUP 50 60 0xc")

        # The wheel: a signed step of 120 and the screen position.
        xdo("mousemove", cx + 70, cy + 80)
        xdo("click", 4)
        demo.expect(r"WHEEL 120 %d %d 0" % (cx + 70, cy + 80))
        xdo("click", 5)
        demo.expect(r"WHEEL -120 %d %d 0" % (cx + 70, cy + 80))

        # A key, then the accelerators: Shift+1 is the key '1' with Shift.
        xdo("key", "a")
        demo.expect(r"KEYDOWN 65")
        demo.expect(r"CHAR 97")
        xdo("key", "shift+1")
        demo.expect(r"COMMAND 40033 1")
        xdo("key", "1")
        demo.expect(r"COMMAND 40020 1")
        xdo("key", "ctrl+o")
        demo.expect(r"COMMAND 40002 1")
        # A shortcut column in a menu text is a label only: Ctrl+S is just a key.
        xdo("key", "ctrl+s")
        demo.expect(r"KEYDOWN 83", forbidden=r"COMMAND 40003 .*")
        xdo("key", "a")
        demo.expect(r"CHAR 97", forbidden=r"COMMAND 40003 .*")

        # The menu: open the File menu with the pointer, choose by mnemonic.
        xdo("mousemove", mx, my)
        xdo("click", 1)
        time.sleep(0.3)
        xdo("key", "o")
        demo.expect(r"COMMAND 40002 0")
        xdo("mousemove", mx, my)
        xdo("click", 1)
        time.sleep(0.3)
        xdo("key", "x")
        demo.expect(r"COMMAND 40005 0")
        demo.expect(r"QUIT 0")
        if demo.process.wait(timeout=10) != 0:
            demo.errors.seek(0)
            fail("the demo exited with %d:\n%s" % (demo.process.returncode, demo.errors.read()[-3000:]))
        print("winsys end-to-end: all messages arrived as expected")


if __name__ == "__main__":
    main()
