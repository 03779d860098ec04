#!/usr/bin/env python3
"""End-to-end test of the tile selector and the tile editor: the built editor
runs in a private Xvfb display under openbox and is driven with real pointer
and key events (xdotool). It opens the tile selector from the menu, picks a
tile with a click and paints it on the map, opens the tile editor on that tile
through the context menu, picks a colour, draws a few pixels, chooses
"&Update TIX and Exit" and saves. The saved tileset must hold exactly the
drawn pixels, and the windows must show them. Screenshots of the windows are
kept in the artefact folder."""

import argparse
import hashlib
import json
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xdesktop import XDesktop, fail, grab, write_png  # noqa: E402

TILE = 16
CELL = TILE + 1
GRID_TOP = 32
VIEW = (10, 20, 430, 430)       # the tile editor's magnified view
PICKER = (497, 20)              # top-left of the colour picker
PICKED = (255, 127, 253)        # picker point (64, 32) at brightness 255
EDITED_TILE = 3
DRAWN = [(2, 2), (5, 7), (12, 3), (15, 15), (0, 9)]


class Shot:
    """The pixels of a window as the screen shows them."""

    def __init__(self, pixels, width, height):
        self.pixels, self.width, self.height = pixels, width, height

    def pixel(self, x, y):
        p = self.pixels[y * self.width + x]
        return (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF

    def near(self, x, y, colour):
        return near(self.pixel(x, y), colour)

    def find(self, colour):
        """The first point of (nearly) the colour in reading order, or None."""
        for y in range(self.height):
            for x in range(self.width):
                if self.near(x, y, colour):
                    return x, y
        return None

    def count(self, colour):
        return sum(1 for y in range(self.height) for x in range(self.width) if self.near(x, y, colour))


def near(shown, colour):
    # The display is 24-bit and nothing lies over the drawn pixels: every
    # window shows a stored colour exactly.
    return tuple(shown) == tuple(colour)


class Session(XDesktop):
    def __init__(self, args):
        super().__init__("tiles-e2e-")
        self.args = args

    def xdo(self, *args, pause=0.2):
        return super().xdo(*args, pause=pause)

    def shot(self, window, name):
        time.sleep(0.6)   # let the last paint reach the screen
        x, y, w, h = self.absolute_geometry(window)
        pixels = grab(self.display, x, y, w, h)
        write_png(os.path.join(self.args.artefacts, name + ".png"), pixels, w, h)
        return Shot(pixels, w, h), (x, y)


def wait_for_file(path, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return
        time.sleep(0.2)
    fail("%s was not written" % path)


def expected_pixels_sha():
    tile_bytes = TILE * TILE * 4
    pixels = bytearray(100 * tile_bytes)
    for (x, y) in DRAWN:
        at = EDITED_TILE * tile_bytes + (y * TILE + x) * 4
        pixels[at:at + 4] = bytes(PICKED + (255,))
    return hashlib.sha256(pixels).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    for name in ("tarnix", "driver", "tool", "artefacts"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)
    with Session(args) as s:
        folder = s.folder
        os.makedirs(os.path.join(folder, "SYS"))
        shutil.copy(args.driver, os.path.join(folder, "SYS", "BLITDRV.DLL"))
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor = s.start([args.tarnix], cwd=folder, stderr=errors)

        main_window = s.wait_window("^Tarnix", newest=True)
        time.sleep(1.0)
        s.xdo("windowmove", "--sync", main_window, 0, 0)
        s.xdo("windowactivate", "--sync", main_window)

        # Edit / "&TIX..." through the menu bar's mnemonics.
        s.xdo("key", "alt+e")
        s.xdo("key", "t")
        selector = s.wait_window(r"^TIX\.\.\.$", newest=True)
        # Beside the main window, so that neither hides the other, and small
        # enough to fit on the screen: a real resize of the selector.
        s.xdo("windowmove", "--sync", selector, 650, 120)
        s.xdo("windowsize", "--sync", selector, 360, 300)
        png, (sx, sy) = s.shot(selector, "selector-empty")
        # The grid is cleared to black below the 32-pixel strip with the button.
        top = next((y for y in range(png.height) if png.near(png.width // 2, y, (0, 0, 0))), None)
        if top is None:
            fail("the selector shows no grid")
        client = (sx, sy + top - GRID_TOP)

        # Pick tile 3 with a real click, then paint it into the map.
        s.click(client[0] + EDITED_TILE * CELL + 8, client[1] + GRID_TOP + 8)
        mx, my, mw, mh = s.absolute_geometry(main_window)
        s.click(mx + mw // 2, my + mh // 2)

        # The tile editor on tile 3 through the context menu.
        s.click(client[0] + EDITED_TILE * CELL + 8, client[1] + GRID_TOP + 8, button=3)
        time.sleep(0.4)
        s.xdo("key", "e")
        pixmend = s.wait_window(r"^Pixmend v1\.0\.3$", newest=True)
        s.xdo("windowmove", "--sync", pixmend, 0, 0)
        png, (px, py) = s.shot(pixmend, "tile-editor-open")
        corner = png.find((0, 0, 255))   # picker pixel (0, 0) is pure blue
        if corner is None:
            fail("the tile editor shows no colour picker")
        ex, ey = px + corner[0] - PICKER[0], py + corner[1] - PICKER[1]

        # A colour from the picker, then the pixels.
        s.click(ex + PICKER[0] + 64, ey + PICKER[1] + 32)
        view_w, view_h = VIEW[2] - VIEW[0], VIEW[3] - VIEW[1]
        for (x, y) in DRAWN:
            s.click(ex + VIEW[0] + (2 * x + 1) * view_w // (2 * TILE), ey + VIEW[1] + (2 * y + 1) * view_h // (2 * TILE))
        png, _ = s.shot(pixmend, "tile-editor-drawn")
        cx, cy = ex - px, ey - py
        for (x, y) in DRAWN:
            point = (cx + VIEW[0] + (2 * x + 1) * view_w // (2 * TILE), cy + VIEW[1] + (2 * y + 1) * view_h // (2 * TILE))
            if not png.near(*point, PICKED):
                fail("tile pixel %s shows %s in the editor's view, not %s" % ((x, y), png.pixel(*point), PICKED))

        # "&Pixmend" / "&Update TIX and Exit".
        s.xdo("key", "alt+p")
        s.xdo("key", "u")
        s.wait_gone(pixmend)

        png, _ = s.shot(selector, "selector-after-edit")
        origin = (client[0] - sx + EDITED_TILE * CELL, client[1] - sy + GRID_TOP)
        for (x, y) in DRAWN:
            if not png.near(origin[0] + x, origin[1] + y, PICKED):
                fail("the selector does not show the drawn pixel %s of tile 3" % ((x, y),))
        png, _ = s.shot(main_window, "main-window-after-edit")
        if png.count(PICKED) != len(DRAWN):
            fail("the map shows %d pixels of the drawn colour, not %d" % (png.count(PICKED), len(DRAWN)))

        # Save: F10, then the name typed into the real save dialog.
        s.xdo("windowactivate", "--sync", main_window)
        s.xdo("key", "F10")
        s.wait_window(r"^Save Map As", newest=True)
        time.sleep(0.5)
        s.xdo("type", "tiles-e2e")
        s.xdo("key", "Return")
        wait_for_file(os.path.join(folder, "tiles-e2e.map"))
        wait_for_file(os.path.join(folder, "untitled.tix"))
        time.sleep(0.5)

        info = json.loads(s.run(args.tool, "tix-info", os.path.join(folder, "untitled.tix")).stdout)
        if (info["depth"], info["tileWidth"], info["tileHeight"], info["tileCount"]) != (4, 16, 16, 100):
            fail("unexpected tileset description %s" % info)
        if info["pixelsSha256"] != expected_pixels_sha():
            shutil.copy(os.path.join(folder, "untitled.tix"), os.path.join(args.artefacts, "untitled.tix"))
            fail("the saved tileset does not hold exactly the drawn pixels")

        # Quit through the menu; every driver image was freed before shutdown.
        s.xdo("windowactivate", "--sync", main_window)
        s.xdo("key", "alt+f")
        s.xdo("key", "x")
        if editor.wait(timeout=20) != 0:
            errors.seek(0)
            fail("the editor exited with %d: %s" % (editor.returncode, errors.read()[-2000:]))
        log = open(os.path.join(folder, "blitdrv.log"), errors="replace").read()
        if "unaccounted" in log:
            fail("driver images were left at shutdown: " + log[-500:])
        print("tiles end-to-end: the drawn pixels were saved; screenshots in " + args.artefacts)


if __name__ == "__main__":
    main()
