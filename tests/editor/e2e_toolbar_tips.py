#!/usr/bin/env python3
"""End-to-end test of the tool bar's tooltips: the built tarnix runs in a
private Xvfb display under openbox; the pointer rests on the first tool-bar
button until a tooltip window of the editor appears next to it, and goes
away when the pointer leaves for the map view. A screenshot with the tooltip
shown is kept as a PNG.

Usage: e2e_toolbar_tips.py TARNIX RUN_FOLDER SCREENSHOT_PNG"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, find_view, grab, wait_exit, write_png  # noqa: E402

BUTTON = 23   # a 16-pixel image and its padding
MARGIN = 2    # around the row of buttons


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    tarnix, run_folder, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-tips-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor = s.start([tarnix], cwd=folder, stderr=errors)
        main_window = s.wait_window("^Tarnix v0.99999$")
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        wx, wy, ww, wh = s.absolute_geometry(main_window)
        view_x, view_y = find_view(display, wx, wy, wh)

        def tooltips():
            found = s.run("xdotool", "search", "--onlyvisible", "--pid", str(editor.pid), check=False).stdout.split()
            return [w for w in found
                    if "TOOLTIP" in s.run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE", check=False).stdout]

        if tooltips():
            fail("a tooltip shows before the pointer rests on a button")
        px, py = view_x + MARGIN + BUTTON // 2, view_y - MARGIN - 11
        s.xdo("mousemove", px, py, pause=0.2)
        s.xdo("mousemove", px + 1, py, pause=0.2)
        deadline = time.time() + 10
        shown = []
        while not shown and time.time() < deadline:
            time.sleep(0.2)
            shown = tooltips()
        if not shown:
            fail("no tooltip appeared over the first tool-bar button at (%d, %d)" % (px, py))
        tx, ty, tw, th = s.absolute_geometry(shown[0])
        if abs(tx - px) > 200 or abs(ty - py) > 100:
            fail("the tooltip at (%d, %d) is far from the pointer at (%d, %d)" % (tx, ty, px, py))
        if not (20 <= tw <= 300 and 8 <= th <= 60):
            fail("the tooltip is %d x %d pixels, not one line of text" % (tw, th))
        time.sleep(0.3)
        write_png(screenshot, grab(display, wx, wy, ww, wh), ww, wh)

        s.xdo("mousemove", view_x + 200, view_y + 200, pause=0.3)
        deadline = time.time() + 10
        while tooltips() and time.time() < deadline:
            time.sleep(0.2)
        if tooltips():
            fail("the tooltip stays after the pointer left the tool bar")

        s.xdo("key", "alt+F4", pause=0.8)
        wait_exit(editor, "after Alt+F4 with nothing unsaved")
        print("OK: a %d x %d tooltip appeared at (%d, %d) over the first button and went with the pointer; "
              "screenshot %s" % (tw, th, tx, ty, screenshot))


if __name__ == "__main__":
    main()
