#!/usr/bin/env python3
"""End-to-end test of Add Layer and strokes: the built tarnix runs in a
private Xvfb display under openbox and is driven with real pointer and key
input (xdotool). It opens the three-layer demo map and chooses Edit/Add
Layer, then paints two fast swipes on the new layer, each a press, a few
far-apart pointer moves and a release, and saves. The saved map must have
four layers, the new one with the default record and named in the render
string, holding the tile in every cell on each swipe's line and in no
other cell. Screenshots of both stages are kept as PNGs.

Usage: e2e_strokes.py TARNIX RUN_FOLDER TARNIX_TOOL SCREENSHOT_PREFIX"""

import base64
import json
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, find_view, grab, wait_exit, write_png  # noqa: E402

TILE = 16           # the demo tileset's tiles
PAINT = 2           # the tile the wheel chooses: sand, which shows on grass
DEMO_CLEAN = r"^Tarnix 0\.999 - \[demo\.map\]$"
DEMO_CHANGED = r"^Tarnix 0\.999 - \[\*demo\.map\]$"


def layer_tiles(tool, map_path, folder, layer_index):
    """A layer's tiles of a saved map, read back through a TMX export."""
    tmx = os.path.join(folder, "probe.tmx")
    done = subprocess.run([tool, "map-export-tmx", map_path, tmx], capture_output=True, text=True, cwd=folder)
    if done.returncode != 0:
        fail("map-export-tmx failed: " + done.stderr)
    for layer in ElementTree.parse(tmx).getroot().iter("layer"):
        props = {p.get("name"): p.get("value") for p in layer.iter("property")}
        if props.get("tarnix.layer") == str(layer_index):
            raw = zlib.decompress(base64.b64decode(layer.find("data").text.strip()))
            gids = struct.unpack("<%dI" % (len(raw) // 4), raw)
            # One tileset starting at gid 1: tile t is gid t + 1, tile 0 no gid.
            return [max(g - 1, 0) for g in gids]
    fail("the TMX export has no layer %d" % (layer_index + 1))


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_folder, tool, prefix = sys.argv[1:]
    with XDesktop("tarnix-e2e-strokes-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        demo = os.path.join(folder, "demo.map")
        editor = s.start([tarnix], cwd=folder, stderr=errors)
        main_window = s.wait_window("^Tarnix v0.99999$")
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        wx, wy, ww, wh = s.absolute_geometry(main_window)
        # Found while the view still shows the black default map.
        view_x, view_y = find_view(display, wx, wy, wh)
        s.xdo("key", "ctrl+o", pause=0.6)
        s.type_into_dialog("^Load Map$", demo)
        s.wait_title(main_window, DEMO_CLEAN)
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)

        # Add Layer on the three-layer demo map.
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "a", pause=0.8)
        s.wait_title(main_window, DEMO_CHANGED)
        write_png(prefix + "-add-layer.png", grab(display, wx, wy, ww, wh), ww, wh)

        def cell(cx, cy):
            return view_x + cx * TILE + TILE // 2, view_y + cy * TILE + TILE // 2

        def swipe(cells):
            s.xdo("mousemove", *cell(*cells[0]), pause=0.2)
            s.xdo("mousedown", 1, pause=0.05)
            for c in cells[1:]:
                s.xdo("mousemove", *cell(*c), pause=0.05)
            s.xdo("mouseup", 1, pause=0.3)

        # The swipes go on the new, empty layer 4, over the demo's picture.
        s.xdo("key", "4")
        s.xdo("mousemove", *cell(30, 18))
        for _ in range(PAINT):
            s.xdo("click", 4)
        diagonal = [(1, 1), (7, 7), (13, 13), (19, 19)]
        shallow = [(22, 2), (35, 6)]
        swipe(diagonal)
        swipe(shallow)
        write_png(prefix + "-swipes.png", grab(display, view_x, view_y, 37 * TILE, 21 * TILE), 37 * TILE, 21 * TILE)
        s.xdo("key", "ctrl+s", pause=1.0)
        s.wait_title(main_window, DEMO_CLEAN)

        info = json.loads(subprocess.run([tool, "map-info", demo], capture_output=True, text=True,
                                         check=True).stdout)
        if info["layerCount"] != 4:
            fail("the saved demo map has %d layers, not 4" % info["layerCount"])
        if info["renderString"] != "12E34":
            fail("the render string is %r, not '12E34'" % info["renderString"])
        new = info["layers"][3]
        record = [new[k] for k in ("parallaxMultX", "parallaxDivX", "parallaxMultY", "parallaxDivY", "width",
                                   "height", "transMode", "hline")]
        if record != [1, 1, 1, 1, info["width"], info["height"], 0, 0]:
            fail("the added layer does not have the default record: %r" % new)

        width = info["width"]
        tiles = layer_tiles(tool, demo, folder, 3)
        painted = {(i % width, i // width) for i, t in enumerate(tiles) if t == PAINT}
        others = {t for t in tiles if t not in (0, PAINT)}
        if others:
            fail("the added layer holds tiles nobody painted: %r" % sorted(others))
        missing = [(i, i) for i in range(1, 20) if (i, i) not in painted]
        if missing:
            fail("the diagonal swipe left cells unpainted: %r" % missing)
        # The shallow swipe: one cell a column from its first to its last,
        # each touching the one before, from (22,2) to (35,6).
        line = sorted(c for c in painted if c[0] >= 22)
        columns = [c[0] for c in line]
        if columns != list(range(22, 36)):
            fail("the shallow swipe did not paint one cell in each column 22-35: %r" % line)
        if line[0] != (22, 2) or line[-1] != (35, 6) or any(abs(b[1] - a[1]) > 1 for a, b in zip(line, line[1:])):
            fail("the shallow swipe's cells do not make its line: %r" % line)
        if len(painted) != 19 + 14:
            fail("cells off the swipes were painted: %r" % sorted(painted))

        s.xdo("key", "alt+F4", pause=0.8)
        wait_exit(editor, "when its window was closed")
        print("OK: Add Layer gave the demo map a fourth, default layer; both swipes on it painted every cell of "
              "their lines; screenshots " + prefix + "-*.png")


if __name__ == "__main__":
    main()
