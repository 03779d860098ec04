#!/usr/bin/env python3
"""End-to-end test of the map tools: the built tarnix runs in a private Xvfb
display under openbox and is driven with real key and pointer input
(xdotool). On a copy of the demo map it chooses Fill with its key, fills the
region under a click and takes it back with Ctrl+Z; drags out a Rectangle and
takes it back; picks a tile from the map with Shift+click, clicks tile 0 in
the tile selector and runs Edit/Replace Tile with those two; then inserts a
tile before tile 0 in the selector, after which the view must show the same
picture as before. Screenshots of each stage are kept as PNGs.

Usage: e2e_map_tools.py TARNIX RUN_FOLDER SCREENSHOT_PREFIX"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
CHANGED_TITLE = r"^Tarnix 0\.999 - \[\*demo\.map\]$"


def differing(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    tarnix, run_folder, prefix = sys.argv[1:]
    with XDesktop("tarnix-e2e-tools-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor, main_window = s.open_in_editor(tarnix, folder, os.path.join(folder, "demo.map"), CLEAN_TITLE,
                                               stderr=errors)

        ax, ay, aw, ah = s.absolute_geometry(main_window)
        probe = (ax + 60, ay + 120, 240, 120)

        def view():
            return grab(display, *probe)

        def activate_main():
            s.xdo("windowactivate", "--sync", main_window, pause=0.6)

        before = view()
        if sum(1 for p in before if p == 0) > len(before) // 2:
            fail("the demo map does not show: the view is mostly black")
        write_png(prefix + "-before.png", before, probe[2], probe[3])
        cx, cy = probe[0] + probe[2] // 2, probe[1] + probe[3] // 2

        # Fill with the left tile (0, black behind layer 1) under one click.
        s.xdo("key", "f", pause=0.4)
        s.click(cx, cy)
        time.sleep(0.6)
        filled = view()
        if differing(filled, before) < 16 * 16:
            fail("Fill changed less than one cell of the view")
        s.wait_title(main_window, CHANGED_TITLE)
        write_png(prefix + "-fill.png", filled, probe[2], probe[3])
        s.xdo("key", "ctrl+z", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        if view() != before:
            fail("Ctrl+Z did not take the fill back")

        # A rectangle dragged from right to left and bottom to top; the part
        # of the view to its left stays as it was.
        s.xdo("key", "r", pause=0.4)
        s.xdo("mousemove", probe[0] + 200, probe[1] + 90)
        s.xdo("mousedown", "1", pause=0.1)
        for step in range(1, 9):
            s.xdo("mousemove", probe[0] + 200 - step * 12, probe[1] + 90 - step * 7, pause=0.05)
        dragging = view()
        s.xdo("mouseup", "1", pause=0.6)
        boxed = view()
        write_png(prefix + "-rectangle.png", boxed, probe[2], probe[3])
        if differing(dragging, before) == 0:
            fail("nothing was drawn while the rectangle was dragged")
        if differing(boxed, before) < 16 * 16:
            fail("the rectangle changed less than one cell of the view")
        w = probe[2]
        left_band = [i for i in range(len(before)) if i % w < 60]
        if any(boxed[i] != before[i] for i in left_band):
            fail("the rectangle reached beyond its left edge")
        s.xdo("key", "ctrl+z", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        if view() != before:
            fail("Ctrl+Z did not take the rectangle back")

        # Replace Tile: B is tile 0, clicked in the tile selector; A is the
        # tile under the view's middle, picked with Shift+click.
        s.xdo("key", "p", pause=0.4)
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "t", pause=0.8)
        selector = s.wait_window(r"^TIX\.\.\.$")
        # Below the main window, clear of the view.
        s.xdo("windowmove", "--sync", selector, ax, ay + ah + 40, pause=0.6)
        sx, sy, sw, sh = s.absolute_geometry(selector)
        if sy < ay + ah:
            fail("the tile selector could not be moved clear of the view")
        s.click(sx + 3, sy + 32 + 3)
        time.sleep(0.4)
        activate_main()
        s.xdo("mousemove", cx, cy)
        s.xdo("keydown", "shift")
        s.xdo("click", "1")
        s.xdo("keyup", "shift", pause=0.4)
        if view() != before:
            fail("the Shift+click pick changed the map")
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "p", pause=0.8)
        dialog = s.wait_window("^Replace Tile$")
        s.xdo("windowactivate", "--sync", dialog, pause=0.5)
        s.xdo("key", "Return", pause=0.8)
        report = s.other_window(editor.pid, {main_window, selector, dialog})
        s.xdo("windowactivate", "--sync", report, pause=0.4)
        s.xdo("key", "Return", pause=0.8)
        activate_main()
        replaced = view()
        write_png(prefix + "-replace.png", replaced, probe[2], probe[3])
        if differing(replaced, before) < 16 * 16:
            fail("Replace Tile changed less than one cell of the view")
        s.wait_title(main_window, CHANGED_TITLE)
        s.xdo("key", "ctrl+z", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        if view() != before:
            fail("Ctrl+Z did not take the replacement back")

        # A tile inserted before tile 0: the map is renumbered and the view
        # shows the same picture.
        s.xdo("windowactivate", "--sync", selector, pause=0.5)
        s.click(sx + 3, sy + 32 + 3, button=3)
        time.sleep(0.6)
        s.xdo("key", "i", pause=1.0)
        activate_main()
        s.wait_title(main_window, CHANGED_TITLE)
        inserted = view()
        write_png(prefix + "-inserted.png", inserted, probe[2], probe[3])
        if inserted != before:
            fail("after a tile insert the view shows another picture (%d pixels differ)" %
                 differing(inserted, before))

        s.xdo("key", "alt+F4", pause=0.8)
        box = s.other_window(editor.pid, {main_window, selector})
        s.xdo("windowactivate", "--sync", box, pause=0.4)
        s.xdo("key", "alt+n", pause=0.8)
        wait_exit(editor, "after Don't Save")
        print("OK: fill, rectangle and replace each undone with Ctrl+Z; a tile insert kept the picture; "
              "screenshots " + prefix + "-*.png")


if __name__ == "__main__":
    main()
