#!/usr/bin/env python3
"""End-to-end test of map editing: the real editor runs in a private Xvfb
display under openbox and is driven with real pointer and key input
(xdotool). It paints tiles, obstructions and zones, creates an entity and
fills in its dialog, names a zone in the zone dialog, then saves; the saved
map must hold exactly those edits.

Usage: e2e_editing.py TARNIX RUN_SYS_FOLDER TARNIX_TOOL MAP_PROBE"""

import hashlib
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xdesktop import XDesktop, fail, find_view, grab  # noqa: E402

MAP_SIDE = 100      # the default map
TILE = 16           # the default tileset's tiles


def grid_hash(cells, width, height, value_size, default=0):
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data += cells.get((x, y), default).to_bytes(value_size, "little")
    return hashlib.sha256(bytes(data)).hexdigest()


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_sys, tool, probe = sys.argv[1:]
    with XDesktop("tarnix-e2e-") as s:
        folder, display = s.folder, s.display
        os.symlink(os.path.abspath(run_sys), os.path.join(folder, "SYS"))
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")
        editor = s.start([tarnix], cwd=folder, stderr=errors)
        main_window = s.wait_window("^Tarnix")
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        wx, wy, ww, wh = s.geometry(main_window)

        # The view is the black area below the tool bar; its top-left pixel
        # is cell (0,0) of the unscrolled map.
        view_x, view_y = find_view(display, wx, wy, wh)

        def cell(cx, cy):
            return view_x + cx * TILE + TILE // 2, view_y + cy * TILE + TILE // 2

        def press_path(button, cells):
            x, y = cell(*cells[0])
            s.xdo("mousemove", x, y)
            s.xdo("mousedown", button)
            for c in cells[1:]:
                x, y = cell(*c)
                s.xdo("mousemove", x, y)
            s.xdo("mouseup", button)

        def wheel_up(times):
            for _ in range(times):
                s.xdo("click", 4)

        # Tiles: layer 1, the wheel picks tile 5, a click and a stroke.
        s.xdo("key", "1")
        x, y = cell(20, 20)
        s.xdo("mousemove", x, y)
        wheel_up(5)
        press_path(1, [(2, 3)])
        press_path(1, [(4, 6), (5, 6), (6, 6)])
        tiles = {(2, 3): 5, (4, 6): 5, (5, 6): 5, (6, 6): 5}

        # Obstructions: a stroke, then one cleared with the right button.
        s.xdo("key", "o")
        press_path(1, [(8, 2), (9, 2), (10, 2), (11, 2)])
        press_path(3, [(9, 2)])
        obstructions = {(8, 2): 1, (10, 2): 1, (11, 2): 1}

        # Zones: the wheel chooses zone 3, then a stroke down.
        s.xdo("key", "n")
        wheel_up(3)
        press_path(1, [(3, 10), (3, 11), (3, 12)])
        zones = {(3, 10): 3, (3, 11): 3, (3, 12): 3}

        # The zone dialog on the current zone, through the Edit menu: a
        # description typed into its field (clicked, since the dialog sets
        # no focus of its own) and OK with Enter.
        s.xdo("key", "alt+e", pause=0.4)
        s.xdo("key", "z", pause=0.6)
        zone_dialog = s.wait_window("^Zone Properties$")
        s.xdo("windowactivate", "--sync", zone_dialog, pause=0.3)
        zx, zy, _, zh = s.geometry(zone_dialog)
        # The reported top may be off by the title bar: the description is
        # the first white field down a column through it and the number
        # fields (92 dialog units, 138 pixels, from the left).
        band = max(0, zy - 60)
        column = grab(display, zx + 200, band, 1, zh + 60)
        field = next((y for y in range(len(column) - 8) if all(p == 0xFFFFFF for p in column[y:y + 8])), None)
        if field is None:
            fail("could not find the description field of the zone dialog")
        s.xdo("mousemove", zx + 200, band + field + 4)
        s.xdo("click", 1)
        s.xdo("type", "--delay", "30", "Water")
        s.xdo("key", "Return", pause=0.5)
        s.wait_gone(zone_dialog, timeout=10)
        s.xdo("windowactivate", "--sync", main_window, pause=0.3)

        # An entity: the question answered Yes with Enter, then its dialog.
        s.xdo("key", "e")
        x, y = cell(12, 9)
        s.xdo("mousemove", x, y)
        s.xdo("click", 1, pause=0.5)
        question = s.wait_window("^New Entity\\?$")
        s.xdo("windowactivate", "--sync", question, pause=0.3)
        s.xdo("key", "Return", pause=0.5)
        dialog = s.wait_window("^Entity Properties$")
        s.xdo("windowactivate", "--sync", dialog, pause=0.3)
        # The name field has the focus; Tab walks X, Y, CHR Index, Speed.
        s.xdo("type", "--delay", "30", "Guard")
        for _ in range(4):
            s.xdo("key", "Tab")
        s.xdo("key", "ctrl+a")
        s.xdo("type", "--delay", "30", "7")
        s.xdo("key", "Tab")
        s.xdo("key", "ctrl+a")
        s.xdo("type", "--delay", "30", "42")
        s.xdo("key", "Return", pause=0.5)
        s.wait_gone(dialog, timeout=10)

        # Save: no file name yet, so Save As asks for one.
        s.xdo("windowactivate", "--sync", main_window, pause=0.3)
        s.xdo("key", "ctrl+s", pause=0.8)
        save_dialog = s.wait_window("^Save Map As")
        s.xdo("windowactivate", "--sync", save_dialog, pause=0.3)
        s.xdo("type", "--delay", "30", "edited")
        s.xdo("key", "Return", pause=1.0)
        saved = os.path.join(folder, "edited.map")
        deadline = time.time() + 10
        while not os.path.exists(saved) and time.time() < deadline:
            time.sleep(0.2)
        if not os.path.exists(saved):
            errors.seek(0)
            fail("the map was not saved; the editor said:\n" + errors.read()[-2000:])
        time.sleep(0.5)

        info = json.loads(subprocess.run([tool, "map-info", saved], capture_output=True, text=True,
                                         check=True).stdout)
        records = json.loads(subprocess.run([probe, saved], capture_output=True, text=True,
                                            check=True).stdout)
        problems = []

        def check(what, got, expected):
            if got != expected:
                problems.append("%s: got %r, expected %r" % (what, got, expected))

        check("size", (info["width"], info["height"], info["layerCount"]), (MAP_SIDE, MAP_SIDE, 1))
        check("layer 1", info["layers"][0]["sha256"], grid_hash(tiles, MAP_SIDE, MAP_SIDE, 2))
        check("obstructions", info["obstructionSha256"], grid_hash(obstructions, MAP_SIDE, MAP_SIDE, 1))
        check("zones", info["zonesSha256"], grid_hash(zones, MAP_SIDE, MAP_SIDE, 1))
        check("entity count", info["entityCount"], 1)
        if records["entities"]:
            e = records["entities"][0]
            check("entity", (e["name"], e["tileX"], e["tileY"], e["speed"], e["activationScript"]),
                  ("Guard", 12, 9, 7, 42))
        check("zone records", records["zones"], {"3": {"description": "Water", "chance": 0}})
        if problems:
            fail("the saved map differs:\n  " + "\n  ".join(problems))

        s.xdo("windowactivate", "--sync", main_window, pause=0.2)
        s.xdo("key", "alt+F4", pause=0.5)
        try:
            editor.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("the editor did not quit when its window was closed")
        print("tarnix end-to-end: the saved map holds exactly the edits made")


if __name__ == "__main__":
    main()
