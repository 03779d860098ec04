#!/usr/bin/env python3
"""End-to-end test of where the tile selector opens and of how zones show:
the built tarnix runs in a private Xvfb display under openbox, driven with
real key and pointer input (xdotool). On the start map (tile 0 everywhere,
drawn black) it paints zone 1 and zone 2 into two cells side by side and
checks the screen: two marks of different colours, each with a light outline
that shows on the black, and each with its number. Then it opens the tile
selector from the Edit menu: the selector must leave the main window's menu
and tool bar free (window places from xwininfo), lie on the screen, and come
back where the user moved it after it was closed. Screenshots are kept in the
artefact folder.

Usage: e2e_selector_zones.py --tarnix T --driver D --artefacts DIR"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xdesktop import XDesktop, fail, grab, write_png  # noqa: E402

SCREEN = (1024, 768)
CELL = 16          # the start tileset's tiles, at one screen pixel a tile pixel
WHITE = 0xFFFFFF


def channels(p):
    return (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def squares(pixels, width):
    """The bounding boxes of the light outlines, left to right: columns that
    hold white, split where a run of columns holds none."""
    columns = sorted({i % width for i, p in enumerate(pixels) if p == WHITE})
    if not columns:
        return []
    runs, start, last = [], columns[0], columns[0]
    for x in columns[1:]:
        if x != last + 1:
            runs.append((start, last))
            start = x
        last = x
    runs.append((start, last))
    boxes = []
    for x0, x1 in runs:
        rows = [i // width for i, p in enumerate(pixels) if p == WHITE and x0 <= i % width <= x1]
        boxes.append((x0, min(rows), x1, max(rows)))
    return boxes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarnix", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)

    with XDesktop("tarnix-e2e-zones-") as s:
        os.makedirs(os.path.join(s.folder, "SYS"))
        os.symlink(os.path.abspath(args.driver), os.path.join(s.folder, "SYS", "BLITDRV.DLL"))
        errors = open(os.path.join(s.folder, "tarnix-stderr.txt"), "w+")
        s.start([args.tarnix], cwd=s.folder, stderr=errors)
        main_window = s.wait_window("^Tarnix v0.99999$")
        s.xdo("windowmove", "--sync", main_window, 0, 0)
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        ax, ay, aw, ah = s.absolute_geometry(main_window)

        # The view's top: the first row of the window's middle that is black
        # all along (the menu and tool bar are grey with some dark text).
        whole = grab(s.display, ax, ay, aw, ah)
        view_top = None
        for y in range(ah):
            row = whole[y * aw + aw // 2 - 20: y * aw + aw // 2 + 20]
            if all(p == 0 for p in row):
                view_top = ay + y
                break
        if view_top is None or view_top - ay < 20:
            fail("no black view below the menu and tool bar (top %r)" % view_top)
        # Between the tool bar and the view lies the window's own light grey,
        # part of neither.
        bars_bottom = view_top
        while bars_bottom > ay and whole[(bars_bottom - 1 - ay) * aw + aw // 2] == 0xC0C0C0:
            bars_bottom -= 1

        # Zones: editing them (N) shows them; the wheel steps the zone to
        # paint, 1 and then 2, each clicked into its own cell.
        p1 = (ax + 64, view_top + 40)
        p2 = (p1[0] + CELL, p1[1])
        s.xdo("key", "n", pause=0.4)
        for point in (p1, p2):
            s.xdo("mousemove", *point)
            s.xdo("click", "4", pause=0.3)
            s.xdo("click", "1", pause=0.5)

        write_png(os.path.join(args.artefacts, "main-window-zones.png"), grab(s.display, ax, ay, aw, ah), aw, ah)
        rx, ry, rw, rh = p1[0] - 24, p1[1] - 24, 4 * CELL + 16, 3 * CELL
        shot = grab(s.display, rx, ry, rw, rh)
        write_png(os.path.join(args.artefacts, "zones-1-and-2.png"), shot, rw, rh)
        boxes = squares(shot, rw)
        if len(boxes) != 2:
            fail("expected two light outlines on the black map, found %d: %s" % (len(boxes), boxes))

        def at(x, y):
            return shot[y * rw + x]

        bands = []
        for number, (x0, y0, x1, y1) in zip((1, 2), boxes):
            if (x1 - x0, y1 - y0) != (CELL - 3, CELL - 3):
                fail("zone %d's light outline is %dx%d, not a cell's" % (number, x1 - x0 + 1, y1 - y0 + 1))
            if at(x0 - 1, y0 + 5) != 0:
                fail("zone %d has no dark outline" % number)
            band = at(x0 + 1, (y0 + y1) // 2)
            if at(x0 + 2, (y0 + y1) // 2) != band or band in (0, WHITE) or sum(channels(band)) < 255:
                fail("zone %d's band is %06x: not a colour that shows on black" % (number, band))
            bands.append(band)
            # The number on its dark plate in the middle: the top of "1" is
            # its middle column, the top of "2" its whole width.
            digit_x = x0 + 6 if number == 1 else x0 + 5
            if at(digit_x, y0 + 4) != band or at(x0 + 4, y0 + 4) != 0:
                fail("zone %d's number is not drawn in its cell" % number)
        if bands[0] == bands[1]:
            fail("zones 1 and 2 have the same colour %06x" % bands[0])

        # The tile selector from Edit > TIX...
        s.xdo("windowactivate", "--sync", main_window, pause=0.4)
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "t", pause=1.0)
        selector = s.wait_window(r"^TIX\.\.\.$")
        time.sleep(0.8)
        bars = (ax, ay, ax + aw, bars_bottom)
        placed = s.outer_rect(selector)
        screen_shot = grab(s.display, 0, 0, *SCREEN)
        write_png(os.path.join(args.artefacts, "selector-opened.png"), screen_shot, *SCREEN)
        if overlaps(placed, bars):
            fail("the selector %s covers the main window's menu and tool bar %s" % (placed, bars))
        if placed[0] < 0 or placed[1] < 0 or placed[2] > SCREEN[0] or placed[3] > SCREEN[1]:
            fail("the selector %s reaches off the screen" % (placed,))

        # Moved by the user, closed with its close box (Alt+F4 to the window
        # manager), opened again: where the user left it.
        s.xdo("windowmove", "--sync", selector, 420, 380, pause=0.6)
        moved = s.absolute_geometry(selector)
        s.xdo("windowactivate", "--sync", selector, pause=0.4)
        s.xdo("key", "alt+F4", pause=0.8)
        s.wait_gone(selector)
        s.xdo("windowactivate", "--sync", main_window, pause=0.4)
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "t", pause=1.0)
        again = s.absolute_geometry(s.wait_window(r"^TIX\.\.\.$"))
        if abs(again[0] - moved[0]) > 2 or abs(again[1] - moved[1]) > 2:
            fail("the selector came back at %s, not where it was put %s" % (again[:2], moved[:2]))
        print("OK: zones 1 and 2 as %06x and %06x with outlines and numbers; the selector at %s below %d; "
              "back at %s" % (bands[0], bands[1], placed, bars_bottom, again[:2]))


if __name__ == "__main__":
    main()
