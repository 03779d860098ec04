#!/usr/bin/env python3
"""End-to-end test of the zoomed view: the built tarnix runs in a private Xvfb
display under openbox and is driven with real key and pointer input
(xdotool). On a copy of the demo map it shows layer 1 alone, presses F2 (zoom
2x), picks the tile under the pointer with Shift+click, takes the next one
with a wheel step and clicks the same spot. On the screen only the cell under
the pointer may change, drawn 32 x 32 pixels for a 16 x 16 tile; in the map
saved with Ctrl+S exactly that one cell of layer 1 holds another tile, and
every other cell of every layer is as it was. A screenshot is kept as a PNG.

Usage: e2e_zoom.py TARNIX RUN_FOLDER TARNIX_TOOL SCREENSHOT_PNG"""

import base64
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
CHANGED_TITLE = r"^Tarnix 0\.999 - \[\*demo\.map\]$"


def layers_of(tool, folder, map_name, tmx_name):
    """Every layer of the map as its name and its list of cell values."""
    subprocess.run([tool, "map-export-tmx", map_name, tmx_name], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    root = ElementTree.parse(os.path.join(folder, tmx_name)).getroot()
    layers = []
    for layer in root.iter("layer"):
        data = layer.find("data")
        if data.get("encoding") != "base64" or data.get("compression") != "zlib":
            fail("unexpected layer data encoding in " + tmx_name)
        raw = zlib.decompress(base64.b64decode(data.text.strip()))
        layers.append((layer.get("name"), list(struct.unpack("<%dI" % (len(raw) // 4), raw))))
    return layers, int(root.get("width"))


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_folder, tool, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-zoom-") as s:
        folder, display = s.folder, s.display
        s.lay_out_demo(run_folder)
        before_layers, map_width = layers_of(tool, folder, "demo.map", "before.tmx")
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor, main_window = s.open_in_editor(tarnix, folder, os.path.join(folder, "demo.map"), CLEAN_TITLE,
                                               stderr=errors)
        ax, ay, aw, ah = s.absolute_geometry(main_window)
        probe = (ax + 40, ay + 100, 400, 160)

        def view():
            return grab(display, *probe)

        # Layer 1 alone, so that its cells show; then 2x.
        s.xdo("key", "shift+2", pause=0.4)
        s.xdo("key", "shift+3", pause=0.4)
        s.xdo("key", "F2", pause=0.8)
        px, py = ax + 187, ay + 173
        s.xdo("mousemove", px, py, pause=0.3)
        s.xdo("keydown", "shift")
        s.xdo("click", "1")
        s.xdo("keyup", "shift", pause=0.4)
        s.xdo("click", "4", pause=0.4)   # a wheel step: the tile after the one picked
        before = view()
        if sum(1 for p in before if p == 0) > len(before) // 2:
            fail("the zoomed demo map does not show: the view is mostly black")
        s.xdo("click", "1", pause=0.8)
        s.wait_title(main_window, CHANGED_TITLE)
        after = view()
        write_png(screenshot, grab(display, ax, ay, aw, ah), aw, ah)

        changed = [(i % probe[2], i // probe[2]) for i, (p, q) in enumerate(zip(before, after)) if p != q]
        if not changed:
            fail("the click changed nothing on the screen")
        left = min(x for x, _ in changed) + probe[0]
        right = max(x for x, _ in changed) + probe[0]
        top = min(y for _, y in changed) + probe[1]
        bottom = max(y for _, y in changed) + probe[1]
        width, height = right - left + 1, bottom - top + 1
        if width > 32 or height > 32 or max(width, height) <= 16:
            fail("the painted area is %d x %d pixels, not one cell at 2x" % (width, height))
        if not (left <= px <= right and top <= py <= bottom):
            fail("the painted cell (%d..%d, %d..%d) is not under the pointer (%d, %d)" %
                 (left, right, top, bottom, px, py))

        s.xdo("key", "ctrl+s", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        after_layers, _ = layers_of(tool, folder, "demo.map", "after.tmx")
        if [name for name, _ in after_layers] != [name for name, _ in before_layers]:
            fail("the saved map's layers differ from the demo map's")
        for (name, old), (_, new) in zip(before_layers, after_layers):
            cells = [i for i, (a, b) in enumerate(zip(old, new)) if a != b]
            if name == "Layer 1":
                if len(cells) != 1:
                    fail("%d cells of layer 1 changed, not one" % len(cells))
                painted = cells[0]
            elif cells:
                fail("%d cells of %s changed" % (len(cells), name))

        s.xdo("key", "alt+F4", pause=0.8)
        wait_exit(editor, "after Alt+F4 with nothing unsaved")
        print("OK: at 2x the click painted cell (%d,%d) of layer 1, a %d x %d area under the pointer; "
              "screenshot %s" % (painted % map_width, painted // map_width, width, height, screenshot))


if __name__ == "__main__":
    main()
