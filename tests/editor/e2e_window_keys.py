#!/usr/bin/env python3
"""End-to-end test of the main window's place and of the keys: the built
tarnix runs in a private Xvfb display under openbox, driven with real key and
pointer input (xdotool). The main window must open with its whole frame on the
screen; a dialog opened from a window near the screen's corner must lie on the
screen too. After a menu is left with Escape out of its submenu and Escape
again, or with a click elsewhere, the next key must reach the editor. The keys
1-6 and Shift+1-6 must choose and show layers 1-6 on the us, fr (AZERTY) and
de (QWERTZ) layouts, pressed as a user of each layout presses them.

The edit mode shows in the tool bar: the button of the layer being edited
(and the entities' button in entity mode) wears a red frame. Screenshots are
kept in the artefact folder.

Usage: e2e_window_keys.py --tarnix T --tool TOOL --run RUN --artefacts DIR"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xdesktop import XDesktop, fail, grab, write_png  # noqa: E402

SCREEN = (1024, 768)
RED = 0xFF0000
SEARCH = 100   # rows from the window's top that hold the menu bar and the tool bar

# What a user of each layout presses for the digits 1-6: the keys of the
# digit row, unshifted (xdotool names the symbol they give).
DIGIT_KEYS = {
    "us": ["1", "2", "3", "4", "5", "6"],
    "fr": ["ampersand", "eacute", "quotedbl", "apostrophe", "parenleft", "minus"],
    "de": ["1", "2", "3", "4", "5", "6"],
}


def on_screen(rect):
    return rect[0] >= 0 and rect[1] >= 0 and rect[2] <= SCREEN[0] and rect[3] <= SCREEN[1]


def set_layout(s, layout):
    result = s.run("setxkbmap", "-layout", layout, check=False)
    if result.returncode != 0:
        fail("setxkbmap could not set the %s layout: %s" % (layout, result.stderr))


def six_layer_map(s, tool):
    """The demo map with its three layers twice over, as six.map."""
    run = lambda *a: subprocess.run([tool] + list(a), cwd=s.folder, capture_output=True, text=True)
    result = run("map-export-tmx", "demo.map", "six.tmx")
    if result.returncode != 0:
        fail("exporting the demo map failed: " + result.stderr)
    path = os.path.join(s.folder, "six.tmx")
    text = open(path).read()
    layers = re.findall(r' <layer id="\d+" name="Layer \d".*?</layer>\n', text, re.S)
    if len(layers) != 3:
        fail("the demo map's TMX has %d tile layers, not 3" % len(layers))
    more = "".join(re.sub(r'id="\d+" name="Layer (\d)"',
                          lambda m: 'id="%d" name="Layer %d"' % (int(m.group(1)) + 10, int(m.group(1)) + 3), layer)
                   for layer in layers)
    end = text.index(layers[-1]) + len(layers[-1])
    open(path, "w").write(text[:end] + more + text[end:])
    result = run("map-import-tmx", "six.tmx", "six.map")
    if result.returncode != 0:
        fail("importing the six-layer map failed: " + result.stderr)
    return os.path.join(s.folder, "six.map")


class Toolbar:
    """Reads the edit mode off the tool bar: the columns of its red frames."""

    def __init__(self, s, window):
        self.s = s
        self.x, self.y, self.w, _ = s.absolute_geometry(window)
        # The bars end a little below the red frame of the edited layer's
        # button, the leftmost red; the map's view follows.
        top = grab(s.display, self.x, self.y, self.w, SEARCH)
        red = [(i % self.w, i // self.w) for i, p in enumerate(top) if p == RED]
        if not red:
            fail("no button with a red frame in the tool bar")
        first = min(x for x, _ in red)
        self.height = max(y for x, y in red if x < first + 16) + 3

    def pixels(self):
        return grab(self.s.display, self.x, self.y, self.w, self.height)

    def red_columns(self):
        return frozenset(i % self.w for i, p in enumerate(self.pixels()) if p == RED)

    def save(self, path):
        write_png(path, self.pixels(), self.w, self.height)


def changed_columns(before, after, width):
    return sorted({i % width for i, (a, b) in enumerate(zip(before, after)) if a != b})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarnix", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--run", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    args.tarnix, args.tool, args.run = (os.path.abspath(p) for p in (args.tarnix, args.tool, args.run))
    os.makedirs(args.artefacts, exist_ok=True)
    if not shutil.which("setxkbmap"):
        fail("setxkbmap is not installed (Debian: x11-xkb-utils)")

    with XDesktop("tarnix-e2e-keys-") as s:
        s.lay_out_demo(args.run)
        map_path = six_layer_map(s, args.tool)
        set_layout(s, "us")
        errors = open(os.path.join(s.folder, "tarnix-stderr.txt"), "w+")
        s.start([args.tarnix, map_path], cwd=s.folder, stderr=errors)
        main_window = s.wait_window("^Tarnix")
        s.wait_title(main_window, r"^Tarnix .*\[six\.map\]$")
        time.sleep(0.8)

        # The whole frame on the screen, the title bar included.
        placed = s.outer_rect(main_window)
        write_png(os.path.join(args.artefacts, "opened.png"), grab(s.display, 0, 0, *SCREEN), *SCREEN)
        left, right, top, bottom = s.frame_extents(main_window)
        if top == 0:
            fail("the main window has no title bar from the window manager")
        if not on_screen(placed):
            fail("the main window's frame %s is not wholly on the screen" % (placed,))
        # The client area is as wide as the editor asks: the map, wider than
        # the view, is drawn up to column 600, where the grey scroll bar starts.
        ax, ay, width, height = s.absolute_geometry(main_window)
        band = grab(s.display, ax, ay + 150, width, 100)
        coloured = [i % width for i, p in enumerate(band) if len({(p >> 16) & 255, (p >> 8) & 255, p & 255}) > 1]
        if not coloured or max(coloured) + 1 != 600 or height < 450:
            fail("the client area is not 600 wide (the map ends at %s; the window is %dx%d)"
                 % (max(coloured, default=None), width, height))

        s.xdo("windowactivate", "--sync", main_window, pause=0.8)
        bar = Toolbar(s, main_window)
        seen = {}

        def mode_after(keys, name):
            s.xdo("key", keys, pause=0.5)
            seen[name] = bar.red_columns()
            return seen[name]

        # Entity mode with E, and back to layer 1, before any menu.
        entity_mode = mode_after("e", "us e")
        layer1_mode = mode_after("1", "us 1")
        if entity_mode == layer1_mode:
            fail("E did not change the edit mode")

        # Escape out of the submenu, Escape out of the menu, then E.
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "y", pause=0.5)      # La&yer Edit
        write_png(os.path.join(args.artefacts, "submenu-open.png"), grab(s.display, 0, 0, *SCREEN), *SCREEN)
        s.xdo("key", "Escape", pause=0.4)
        s.xdo("key", "Escape", pause=0.4)
        after_menu = mode_after("e", "menu e")
        write_png(os.path.join(args.artefacts, "escape-then-e.png"), grab(s.display, 0, 0, *SCREEN), *SCREEN)
        if after_menu != entity_mode:
            fail("after Escape out of the submenu and the menu, E did not choose entity mode")

        # A menu closed by a click on the window's title bar, then 1.
        s.xdo("key", "alt+e", pause=0.5)
        s.click(placed[0] + 200, placed[1] + top // 2)
        if mode_after("1", "click 1") != layer1_mode:
            fail("after a menu closed by a click elsewhere, 1 did not choose layer 1")

        # Keys 1-6 and Shift+1-6 on each layout.
        places = {}
        for layout, keys in DIGIT_KEYS.items():
            set_layout(s, layout)
            time.sleep(0.5)
            s.xdo("windowactivate", "--sync", main_window, pause=0.3)
            modes = [mode_after(key, "%s %d" % (layout, n + 1)) for n, key in enumerate(keys)]
            bar.save(os.path.join(args.artefacts, "toolbar-%s-layer6.png" % layout))
            places[layout] = modes
            for n, key in enumerate(keys):
                before = bar.pixels()
                s.xdo("key", "shift+" + key, pause=0.5)
                hidden = bar.pixels()
                s.xdo("key", "shift+" + key, pause=0.5)
                again = bar.pixels()
                if hidden == before:
                    fail("%s: Shift with the key of %d did not change what layer %d shows" % (layout, n + 1, n + 1))
                if again != before:
                    fail("%s: Shift with the key of %d twice did not show layer %d again" % (layout, n + 1, n + 1))
                places.setdefault(layout + " shift", []).append(changed_columns(before, hidden, bar.w))
            mode_after(keys[0], layout + " back")

        # The mark of each layer's button: the red columns that are not in every
        # picture (the tool bar has red in other images too).
        common = frozenset.intersection(*seen.values())
        marks = {name: min(cols - common) for name, cols in seen.items() if cols - common}
        us = [marks.get("us %d" % n) for n in range(1, 7)]
        if None in us or us != sorted(us) or len(set(us)) != 6:
            fail("keys 1-6 on the us layout did not mark six buttons left to right: %s" % us)
        if marks.get("us e", -1) <= us[-1]:
            fail("entity mode's mark is not right of layer 6's")
        for layout in ("fr", "de"):
            got = [marks.get("%s %d" % (layout, n)) for n in range(1, 7)]
            if got != us:
                fail("keys 1-6 on the %s layout chose %s, not the layers of the us layout %s" % (layout, got, us))
        for layout in DIGIT_KEYS:
            for n, columns in enumerate(places[layout + " shift"]):
                nearest = min(range(6), key=lambda i: abs(us[i] - (columns[0] + columns[-1]) / 2))
                if nearest != n:
                    fail("%s: Shift with the key of %d changed the button of layer %d" % (layout, n + 1, nearest + 1))

        # A dialog of a window near the screen's corner lies on the screen.
        s.xdo("windowmove", "--sync", main_window, SCREEN[0] - 260, SCREEN[1] - 200, pause=0.6)
        s.xdo("windowactivate", "--sync", main_window, pause=0.5)
        s.xdo("key", "alt+e", pause=0.5)
        s.xdo("key", "m", pause=1.0)
        dialog = s.wait_window("^Map Properties$")
        time.sleep(0.8)
        dialog_rect = s.outer_rect(dialog)
        write_png(os.path.join(args.artefacts, "dialog-at-corner.png"), grab(s.display, 0, 0, *SCREEN), *SCREEN)
        if not on_screen(dialog_rect):
            fail("the Map Properties dialog %s reaches off the screen" % (dialog_rect,))
        s.xdo("key", "Escape", pause=0.6)
        s.wait_gone(dialog)
        print("OK: frame %s on the screen; E after the menu; layers 1-6 at %s on us, fr and de; dialog at %s"
              % (placed, us, dialog_rect))


if __name__ == "__main__":
    main()
