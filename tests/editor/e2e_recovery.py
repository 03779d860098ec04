#!/usr/bin/env python3
"""End-to-end test of crash recovery: the built tarnix runs in a private Xvfb
display under openbox, driven with real pointer and key input (xdotool), with
its state folder in the scratch folder and recovery writes a second apart.
It opens a copy of the demo map, paints a stroke over the view, deletes a
tile in the tile selector, waits for the recovery files, and is killed with
SIGKILL. Started again, it offers the recovery; Yes (a real key) opens the
recovered map as changed under its name, showing exactly what was on screen
before the kill, and Ctrl+S writes it back where it came from. The saved map
and tileset must be the recovered ones, with the stroke's layer changed and
one tile fewer than the original; no recovery file stays behind.

Usage: e2e_recovery.py TARNIX RUN_FOLDER TARNIX_TOOL SCREENSHOT_PNG"""

import glob
import json
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail, grab, wait_exit, write_png  # noqa: E402

CLEAN_TITLE = r"^Tarnix 0\.999 - \[demo\.map\]$"
CHANGED_TITLE = r"^Tarnix 0\.999 - \[\*demo\.map\]$"
CELL = 17        # a tile of the selector's grid and its gap
GRID_TOP = 32    # the selector's grid starts below its button strip


def info(tool, command, path):
    result = subprocess.run([tool, command, path], capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s %s failed: %s" % (command, path, result.stderr))
    data = json.loads(result.stdout)
    data.pop("file", None)
    return data


def wait_for_recovery(folder, tool, tile_count, timeout=20):
    """The sidecar of the recovery set whose tileset has tile_count tiles:
    written after the last change. A sidecar names its set's generation, and
    its files are complete before it is written."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for sidecar in glob.glob(os.path.join(folder, "*.recovery")):
            with open(sidecar) as text:
                found = re.search(r"^generation ([01])$", text.read(), re.M)
            tileset = sidecar[:-len(".recovery")] + ".%s.tix" % found.group(1) if found else ""
            if os.path.exists(tileset) and info(tool, "tix-info", tileset)["tileCount"] == tile_count:
                return sidecar
        time.sleep(0.2)
    found = os.listdir(folder) if os.path.isdir(folder) else []
    fail("no recovery files with the last change were written in %s (found %s)" % (folder, found))


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    tarnix, run_folder, tool, screenshot = sys.argv[1:]
    with XDesktop("tarnix-e2e-recovery-") as s:
        folder, display = s.folder, s.display
        maps = os.path.join(folder, "maps")
        os.mkdir(maps)
        s.lay_out_demo(run_folder, maps)
        # The deleted tile's cells keep their numbers (the option off), so
        # the delete shows in the view and touches no other layer.
        with open(os.path.join(folder, "tarnix-options.cfg"), "w") as options:
            options.write("keeptileplaces 0\n")
        original_map = info(tool, "map-info", os.path.join(maps, "demo.map"))
        original_tix = info(tool, "tix-info", os.path.join(maps, "demo.tix"))
        recovery = os.path.join(s.env["XDG_STATE_HOME"], "tarnix", "recovery")
        s.env["TARNIX_RECOVERY_SECONDS"] = "1"
        errors = open(os.path.join(folder, "tarnix-stderr.txt"), "w+")

        editor = s.start([tarnix], cwd=folder, stderr=errors)
        main_window = s.wait_window("^Tarnix v0.99999$")
        s.xdo("windowmove", "--sync", main_window, 0, 0)
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        s.xdo("key", "ctrl+o", pause=0.6)
        s.type_into_dialog("^Load Map$", os.path.join(maps, "demo.map"))
        s.wait_title(main_window, CLEAN_TITLE)
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)

        ax, ay, aw, ah = s.absolute_geometry(main_window)
        probe = (60, 120, 240, 120)   # well inside the view, relative to the window

        def view():
            x, y, w, h = s.absolute_geometry(main_window)
            return grab(display, x + probe[0], y + probe[1], probe[2], probe[3])

        before = view()
        # A stroke with the left button across the probe: layer 1 gets tile 0.
        y = ay + probe[1] + probe[3] // 2
        s.xdo("mousemove", ax + probe[0] + 10, y)
        s.xdo("mousedown", "1", pause=0.1)
        for x in range(ax + probe[0] + 10, ax + probe[0] + probe[2] - 10, 6):
            s.xdo("mousemove", x, y, pause=0.02)
        s.xdo("mouseup", "1", pause=0.6)
        s.wait_title(main_window, CHANGED_TITLE)
        if view() == before:
            fail("the stroke changed nothing in the view")

        # The tile selector beside the main window; its context menu deletes
        # a tile near the grid's top-left corner, which shifts the tiles after
        # it in the view.
        s.xdo("key", "alt+e", pause=0.3)
        s.xdo("key", "t", pause=0.6)
        selector = s.wait_window(r"^TIX\.\.\.$", newest=True)
        s.xdo("windowmove", "--sync", selector, aw + 20, 0)
        s.xdo("windowactivate", "--sync", selector, pause=0.6)
        sx, sy, _, _ = s.absolute_geometry(selector)
        s.click(sx + CELL // 2, sy + GRID_TOP + CELL // 2, button=3)
        time.sleep(0.4)
        s.xdo("key", "d", pause=0.8)
        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        shown = view()
        if shown == before:
            fail("the view does not show the changes")

        sidecar = wait_for_recovery(recovery, tool, original_tix["tileCount"] - 1)
        time.sleep(0.3)
        if view() != shown:
            fail("writing the recovery files changed the view")
        write_png(screenshot, shown, probe[2], probe[3])

        editor.send_signal(signal.SIGKILL)
        editor.wait(timeout=10)
        if not os.path.exists(sidecar):
            fail("the recovery files did not outlive the killed editor")
        with open(sidecar) as text:
            if os.path.join(maps, "demo.map") not in text.read():
                fail("the recovery files do not name the opened map")

        # Started again in the same folder (the map is in maps/): the offer,
        # answered Yes.
        s.wait_gone(main_window)
        editor = s.start([tarnix], cwd=folder, stderr=errors)
        box = s.wait_window("^Recover Unsaved Changes$")
        s.xdo("windowactivate", "--sync", box, pause=0.4)
        s.xdo("key", "alt+y", pause=0.8)
        main_window = s.wait_window(r"^Tarnix 0\.999 - ")
        s.wait_title(main_window, CHANGED_TITLE)
        s.xdo("windowmove", "--sync", main_window, 0, 0)
        s.xdo("windowactivate", "--sync", main_window, pause=1.0)
        if view() != shown:
            write_png(screenshot.replace(".png", "-recovered.png"), view(), probe[2], probe[3])
            fail("the recovered map does not show what was on screen before the kill")
        recovered_map = info(tool, "map-info", glob.glob(os.path.join(recovery, "*.map"))[0])
        recovered_tix = info(tool, "tix-info", glob.glob(os.path.join(recovery, "*.tix"))[0])

        # Save writes it where it came from, and the recovery files go.
        s.xdo("key", "ctrl+s", pause=0.8)
        s.wait_title(main_window, CLEAN_TITLE)
        if os.path.exists(os.path.join(folder, "demo.map")):
            fail("Save wrote the recovered map into the folder the editor started in")
        saved_map = info(tool, "map-info", os.path.join(maps, "demo.map"))
        saved_tix = info(tool, "tix-info", os.path.join(maps, "demo.tix"))
        if saved_map != recovered_map or saved_tix != recovered_tix:
            fail("the saved map or tileset differs from the recovered one")
        if saved_map["layers"][0]["sha256"] == original_map["layers"][0]["sha256"]:
            fail("the saved map lost the stroke on layer 1")
        for key in ("tilesetName", "width", "height", "layerCount", "obstructionSha256", "zonesSha256"):
            if saved_map[key] != original_map[key]:
                fail("the saved map's %s changed: %r, was %r" % (key, saved_map[key], original_map[key]))
        if saved_map["layers"][1:] != original_map["layers"][1:]:
            fail("layers the stroke did not touch changed")
        if saved_tix["tileCount"] != original_tix["tileCount"] - 1:
            fail("the saved tileset has %d tiles, expected %d" % (saved_tix["tileCount"], original_tix["tileCount"] - 1))
        if glob.glob(os.path.join(recovery, "*")):
            fail("recovery files are left after the save: %s" % os.listdir(recovery))

        s.xdo("key", "alt+f", pause=0.4)
        s.xdo("key", "x", pause=0.4)
        wait_exit(editor, "after File/Exit")
        print("OK: painted, deleted a tile, killed with SIGKILL, recovered on restart, saved; screenshot in " +
              screenshot)


if __name__ == "__main__":
    main()
