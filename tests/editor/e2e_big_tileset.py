#!/usr/bin/env python3
"""End-to-end test of a big tileset in the editor: a map of six layers drawn
from 16,384 distinct 16 x 16 tiles (a tileset of 16 MiB of pixels, made here
from a PNG through TMX import), opened in the built tarnix in a private Xvfb
display under openbox, the window made large, the view scrolled with real
keys. The editor runs twice, its frames composed on one thread
(BLITDRV_THREADS=1) and then shared among four; both must show the same
pixels, and the second must have started its three drawing threads. A screenshot
is kept as a PNG.

Usage: e2e_big_tileset.py TARNIX RUN_FOLDER TARNIX_TOOL SCREENSHOT_PNG"""

import os
import random
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[big\.map\]$"
SIDE = 16
ACROSS = 128          # tiles a row of the picture
TILES = ACROSS * ACROSS
MAP_W, MAP_H = 160, 120


def write_tiles_png(path):
    """Every tile a gradient of its own, with black (the key) on a diagonal
    stripe so the layers show through each other."""
    rows = []
    for ty in range(ACROSS):
        for y in range(SIDE):
            row = bytearray(b"\x00")
            for tx in range(ACROSS):
                t = ty * ACROSS + tx
                r, g, b = (t * 37) & 255, (t >> 3) & 255, (t * 11 + y * 9) & 255
                for x in range(SIDE):
                    row += b"\x00\x00\x00" if (x + y + t) % 5 == 0 else bytes((r | 1, (g + x * 8) & 255, b))
            rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    side = ACROSS * SIDE
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 1)))
        out.write(chunk(b"IEND", b""))


def write_map(folder, tool):
    """big.map and big.tix: six layers of random tiles of the picture."""
    write_tiles_png(os.path.join(folder, "tiles.png"))
    rng = random.Random(17)
    layers = []
    for n in range(1, 7):
        cells = ",".join(str(rng.randint(1, TILES)) for _ in range(MAP_W * MAP_H))
        layers.append('<layer id="%d" name="Layer %d" width="%d" height="%d"><data encoding="csv">%s</data></layer>'
                      % (n, n, MAP_W, MAP_H, cells))
    side = ACROSS * SIDE
    tmx = ('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
           'renderorder="right-down" width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" '
           'nextlayerid="7" nextobjectid="1"><tileset firstgid="1" name="tiles" tilewidth="%d" tileheight="%d" '
           'tilecount="%d" columns="%d"><image source="tiles.png" width="%d" height="%d"/></tileset>%s</map>\n'
           % (MAP_W, MAP_H, SIDE, SIDE, SIDE, SIDE, TILES, ACROSS, side, side, "".join(layers)))
    with open(os.path.join(folder, "big.tmx"), "w") as out:
        out.write(tmx)
    subprocess.run([tool, "map-import-tmx", "big.tmx", "big.map"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)


def band_workers_of(pid):
    """The driver's drawing threads in the process, known by their name."""
    count = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                count += comm.read().strip() == "blitdrv-bands"
        except OSError:
            pass
    return count


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_folder, tool, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-big-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        write_map(folder, tool)
        views, threads = [], []
        for count in ("1", "4"):
            s.env["BLITDRV_THREADS"] = count
            editor, main_window = s.open_in_editor(tarnix, folder, os.path.join(folder, "big.map"), CLEAN_TITLE)
            s.xdo("windowsize", "--sync", main_window, 1000, 700, pause=1.0)
            s.xdo("windowactivate", "--sync", main_window, pause=0.5)
            s.xdo("key", "Right", "Right", "Right", "Down", "Next", pause=1.0)
            ax, ay, aw, ah = s.absolute_geometry(main_window)
            if aw < 900 or ah < 600:
                fail("the window is %d x %d, not made large" % (aw, ah))
            # The view between the tool bar and the status bar.
            views.append(grab(display, ax, ay + 60, aw - 30, ah - 110))
            threads.append(band_workers_of(editor.pid))
            if count == "4":
                write_png(screenshot, grab(display, ax, ay, aw, ah), aw, ah)
            s.xdo("key", "alt+F4", pause=0.8)
            wait_exit(editor, "after Alt+F4 with nothing unsaved")
        colours = len(set(views[0]))
        if colours < 1000:
            fail("the view shows %d colours, not the map's many tiles" % colours)
        if threads != [0, 3]:
            fail("the editors on one and on four threads have %d and %d drawing threads beside their own, "
                 "not 0 and 3" % tuple(threads))
        differing = sum(1 for p, q in zip(*views) if p != q)
        if differing:
            fail("%d pixels differ between the frames drawn on one thread and on four" % differing)
        print("OK: %d tiles, the same %d pixels (%d colours) on one thread and on four; screenshot %s"
              % (TILES, len(views[0]), colours, screenshot))


if __name__ == "__main__":
    main()
