#!/usr/bin/env python3
"""End-to-end test of the editor program: the built tarnix runs in a private
Xvfb display under openbox and is driven with real key and pointer input
(xdotool). It opens the demo map through the File menu and the real file
dialog, hides layer 1 with its tool-bar button, scrolls the view with the
scroll bar, saves under a new name typed into the Save As dialog and quits.
The saved map must equal what `tarnix-tool map-resave` writes for the demo
map. A screenshot of the editor showing the demo map is kept as a PNG.

Usage: e2e_open_save.py TARNIX RUN_FOLDER TARNIX_TOOL SCREENSHOT_PNG"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

EDITED_FRAME = 0xFF0000   # the red frame of the tool-bar image of the layer being edited


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_folder, tool, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-open-") as s:
        folder, display, env = s.folder, s.display, s.env
        s.lay_out_demo(run_folder)
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor = s.start([tarnix], cwd=folder, stderr=errors)
        main_window = s.wait_window("^Tarnix v0.99999$")
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)

        # File/Open through the menu's mnemonics and the real file dialog.
        s.xdo("key", "alt+f", pause=0.4)
        s.xdo("key", "o", pause=0.6)
        s.type_into_dialog("^Load Map$", os.path.join(folder, "demo.map"))
        s.wait_window(r"^Tarnix 0\.999 - \[demo\.map\]$")
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        # The reported geometry may leave out the menu bar; take a band above
        # it too and find everything by its pixels.
        gx, gy, ww, wh = s.geometry(main_window)
        wx = gx
        wy = max(0, gy - 40)
        wh = wh + (gy - wy)
        shown = grab(display, wx, wy, ww, wh)
        rows = [y for y in range(wh) if any(shown[y * ww + x] != 0 for x in range(0, ww, 7))]
        if not rows:
            fail("the editor window shows nothing")
        top, bottom = rows[0], rows[-1]
        write_png(screenshot, shown[top * ww:(bottom + 1) * ww], ww, bottom - top + 1)

        # The tool bar: the first red pixels from the left belong to the
        # button of layer 1, which is being edited.
        hits = [(i % ww, i // ww) for i, p in enumerate(shown[:ww * (top + 120)]) if p == EDITED_FRAME]
        if not hits:
            fail("the layer 1 button was not found in the tool bar")
        left = min(x for x, _ in hits)
        button = [(x, y) for x, y in hits if x < left + 16]
        bx = sum(x for x, _ in button) // len(button)
        by = sum(y for _, y in button) // len(button)
        view_top = max(y for _, y in button) + 12
        probe = (wx + 100, wy + view_top + 40, 200, 100)

        def view_sample():
            return grab(display, *probe)

        def black_share(pixels):
            return sum(1 for p in pixels if p == 0) / len(pixels)

        before = view_sample()
        if black_share(before) > 0.5:
            fail("the demo map does not show: the view is mostly black")
        s.xdo("mousemove", wx + bx, wy + by)
        s.xdo("click", "1", pause=0.8)
        hidden = view_sample()
        # Layer 1 is the grass under everything: without it the view is mostly empty.
        if black_share(hidden) < 0.5:
            fail("hiding layer 1 did not clear the view (black share %.2f)" % black_share(hidden))

        # Show it again, then page the view to the right in the scroll bar's trough.
        s.xdo("click", "1", pause=0.8)
        shown_again = view_sample()
        if shown_again != before:
            fail("showing layer 1 again did not bring the view back")
        # The horizontal scroll bar is the window's bottom edge.
        s.xdo("mousemove", wx + ww * 3 // 4, wy + bottom - 6)
        s.xdo("click", "1", pause=0.8)
        scrolled = view_sample()
        if scrolled == before:
            fail("the view did not scroll")

        # Save As under a new name: the dialog adds ".map".
        s.xdo("windowactivate", "--sync", main_window, pause=0.4)
        s.xdo("key", "alt+f", pause=0.4)
        s.xdo("key", "a", pause=0.6)
        s.type_into_dialog(r"^Save Map As\.\.\.$", os.path.join(folder, "copy"))
        s.wait_window(r"^Tarnix 0\.999 - \[copy\.map\]$")

        # File/Exit ends the program with exit code 0.
        s.xdo("windowactivate", "--sync", main_window, pause=0.4)
        s.xdo("key", "alt+f", pause=0.4)
        s.xdo("key", "x", pause=0.4)
        wait_exit(editor, "after File/Exit")

        expected = os.path.join(folder, "expected.map")
        subprocess.run([tool, "map-resave", os.path.join(folder, "demo.map"), expected], check=True)
        with open(os.path.join(folder, "copy.map"), "rb") as a, open(expected, "rb") as b:
            if a.read() != b.read():
                fail("copy.map differs from what map-resave writes for the demo map")
        with open(os.path.join(folder, "tarnix.log"), "rb") as log:
            if b"Wtf" in log.read():
                fail("the log was started twice")

        # A driver path that names no file: the message, then exit code 0.
        broken = os.path.join(folder, "broken")
        os.mkdir(broken)
        with open(os.path.join(broken, "user.cfg"), "w") as cfg:
            cfg.write("graphdriver SYS\\NOSUCH.DLL\n")
        refused = s.start([tarnix], cwd=broken, stderr=errors)
        deadline = time.time() + 20
        box = None
        while box is None and time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(refused.pid)], env=env,
                                   capture_output=True, text=True).stdout.split()
            box = found[0] if found else None
            time.sleep(0.2)
        if box is None:
            fail("no message appeared for a missing driver")
        s.xdo("windowactivate", "--sync", box, pause=0.4)
        s.xdo("key", "Return", pause=0.4)
        try:
            code = refused.wait(timeout=15)
        except subprocess.TimeoutExpired:
            fail("the editor did not end after the missing-driver message")
        if code != 0:
            fail("with a missing driver the editor exited with %d" % code)
        with open(os.path.join(broken, "tarnix.log"), "rb") as log:
            if b"NOSUCH" not in log.read():
                fail("the log does not name the missing driver")
        print("OK: opened, hid a layer, scrolled, saved as copy.map, refused a missing driver; screenshot in " +
              screenshot)


if __name__ == "__main__":
    main()
