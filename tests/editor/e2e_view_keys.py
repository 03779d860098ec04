#!/usr/bin/env python3
"""End-to-end test of the view's keys and the Layer Edit check mark: the built
tarnix runs in a private Xvfb display under openbox and gets real keys
(xdotool). On a copy of the demo map, Right moves the picture one 16-pixel
tile to the left, Page Down moves it up, Home brings back the first picture;
the opened Layer Edit menu looks different with layer 1 and with layer 3
edited, in the rows of those two items only. Screenshots are kept as PNGs.

Usage: e2e_view_keys.py TARNIX RUN_FOLDER ARTEFACT_FOLDER"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
TILE = 16
SCREEN = (1024, 768)


def shift_of(before, after, w, h, horizontal):
    """The distance (1-64 pixels) the picture moved left or up, or None."""
    for d in range(1, 65):
        if horizontal:
            pairs = [(after[y * w + x], before[y * w + x + d]) for y in range(h) for x in range(w - d)]
        else:
            pairs = [(after[y * w + x], before[(y + d) * w + x]) for y in range(h - d) for x in range(w)]
        if all(a == b for a, b in pairs):
            return d
    return None


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    tarnix, run_folder, artefacts = sys.argv[1:]
    os.makedirs(artefacts, exist_ok=True)
    with XDesktop("tarnix-e2e-view-keys-") as s:
        s.lay_out_demo(run_folder)
        errors = open(os.path.join(s.folder, "tarnix-stderr.txt"), "w+")
        editor, main_window = s.open_in_editor(tarnix, s.folder, os.path.join(s.folder, "demo.map"),
                                               CLEAN_TITLE, stderr=errors)
        ax, ay, aw, ah = s.absolute_geometry(main_window)
        probe = (ax + 40, ay + 100, 320, 120)

        def view():
            return grab(s.display, *probe)

        def shot(name):
            write_png(os.path.join(artefacts, name), grab(s.display, ax, ay, aw, ah), aw, ah)

        first = view()
        if sum(1 for p in first if p == 0) > len(first) // 2:
            fail("the demo map does not show: the view is mostly black")
        s.xdo("key", "Right", pause=0.6)
        right = view()
        shot("right.png")
        moved = shift_of(first, right, probe[2], probe[3], True)
        if moved != TILE:
            fail("Right moved the picture %s pixels left, not one tile" % moved)
        s.xdo("key", "Next", pause=0.6)
        down = view()
        shot("page-down.png")
        moved = shift_of(right, down, probe[2], probe[3], False)
        if moved is not None and moved < probe[3]:
            fail("Page Down moved the picture only %d pixels, less than a view" % moved)
        if down == right:
            fail("Page Down did not move the view")
        s.xdo("key", "Home", pause=0.6)
        if view() != first:
            fail("Home did not bring back the map's top-left corner")
        shot("home.png")

        def layer_edit_menu(mode_key, name):
            s.xdo("key", mode_key, pause=0.4)
            s.xdo("key", "alt+e", pause=0.5)
            s.xdo("key", "y", pause=0.6)      # La&yer Edit
            pixels = grab(s.display, 0, 0, *SCREEN)
            write_png(os.path.join(artefacts, name), pixels, *SCREEN)
            s.xdo("key", "Escape", pause=0.3)
            s.xdo("key", "Escape", pause=0.4)
            return pixels

        one = layer_edit_menu("1", "layer-edit-1.png")
        three = layer_edit_menu("3", "layer-edit-3.png")
        rows = sorted({i // SCREEN[0] for i, (p, q) in enumerate(zip(one, three)) if p != q})
        if not rows:
            fail("the Layer Edit menu looks the same with layer 1 and layer 3 edited")
        bands = [[rows[0]]]
        for r in rows[1:]:
            if r == bands[-1][-1] + 1:
                bands[-1].append(r)
            else:
                bands.append([r])
        if len(bands) != 2:
            fail("the Layer Edit menus differ in %d bands of rows, not in the two items' rows: %s" %
                 (len(bands), [(b[0], b[-1]) for b in bands]))

        s.xdo("key", "alt+F4", pause=0.8)
        wait_exit(editor, "after Alt+F4 with nothing unsaved")
        print("OK: Right moved the view a tile, Page Down a view, Home back; the check mark moved from "
              "rows %d-%d to rows %d-%d of the screen; screenshots in %s" %
              (bands[0][0], bands[0][-1], bands[1][0], bands[1][-1], artefacts))


if __name__ == "__main__":
    main()
