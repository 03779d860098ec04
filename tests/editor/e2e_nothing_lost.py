#!/usr/bin/env python3
"""End-to-end test of undo, redo and the question before unsaved work is
thrown away: the built tarnix runs in a private Xvfb display under openbox and
is driven with real key and pointer input (xdotool). It opens a copy of the
demo map, paints a stroke over the view, undoes it with Ctrl+Z and redoes it
with Ctrl+Y (the view and the title's change mark follow each step), then
closes the window: the question appears, Cancel keeps the window and the
work, and Don't Save ends the program with the map file as it was. A
screenshot of the painted view is kept as a PNG.

Usage: e2e_nothing_lost.py TARNIX RUN_FOLDER SCREENSHOT_PNG"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
CHANGED_TITLE = r"^Tarnix 0\.999 - \[\*demo\.map\]$"


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    tarnix, run_folder, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-lost-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        with open(os.path.join(folder, "demo.map"), "rb") as original:
            map_bytes = original.read()
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor, main_window = s.open_in_editor(tarnix, folder, os.path.join(folder, "demo.map"), CLEAN_TITLE,
                                               stderr=errors)

        # A probe well inside the view: below the menu and tool bar, left of
        # the scroll bar.
        ax, ay, aw, ah = s.absolute_geometry(main_window)
        probe = (ax + 60, ay + 120, 240, 120)

        def view():
            return grab(display, *probe)

        before = view()
        if sum(1 for p in before if p == 0) > len(before) // 2:
            fail("the demo map does not show: the view is mostly black")

        # One stroke with the left button across the probe: layer 1 gets the
        # left tile, 0, which shows the black behind the grass.
        y = probe[1] + probe[3] // 2
        s.xdo("mousemove", probe[0] + 10, y)
        s.xdo("mousedown", "1", pause=0.1)
        for x in range(probe[0] + 10, probe[0] + probe[2] - 10, 6):
            s.xdo("mousemove", x, y, pause=0.02)
        s.xdo("mouseup", "1", pause=0.6)
        painted = view()
        if painted == before:
            fail("the stroke changed nothing in the view")
        s.wait_title(main_window, CHANGED_TITLE)
        write_png(screenshot, painted, probe[2], probe[3])

        s.xdo("key", "ctrl+z", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        if view() != before:
            fail("Ctrl+Z did not bring the view back to what it was before the stroke")
        s.xdo("key", "ctrl+y", pause=0.8)
        s.wait_title(main_window, CHANGED_TITLE)
        if view() != painted:
            fail("Ctrl+Y did not paint the stroke again")

        # The close box with unsaved changes asks; Cancel keeps everything.
        s.xdo("key", "alt+F4", pause=0.8)
        box = s.other_window(editor.pid, [main_window])
        s.xdo("windowactivate", "--sync", box, pause=0.4)
        s.xdo("key", "Escape", pause=0.8)
        if editor.poll() is not None:
            fail("Cancel on the question ended the program")
        s.wait_title(main_window, CHANGED_TITLE)
        s.xdo("windowactivate", "--sync", main_window, pause=0.6)
        if view() != painted:
            fail("Cancel on the question did not keep the painted map")

        # Closing again and answering Don't Save ends the program, and the
        # file on disk is the one that was opened.
        s.xdo("key", "alt+F4", pause=0.8)
        box = s.other_window(editor.pid, [main_window])
        s.xdo("windowactivate", "--sync", box, pause=0.4)
        s.xdo("key", "alt+n", pause=0.8)
        wait_exit(editor, "after Don't Save")
        with open(os.path.join(folder, "demo.map"), "rb") as saved:
            if saved.read() != map_bytes:
                fail("Don't Save changed demo.map")
        print("OK: painted, undid, redid, cancelled the close, closed without saving; screenshot in " + screenshot)


if __name__ == "__main__":
    main()
