#!/usr/bin/env python3
"""End-to-end start-up of the built tarnix with a driver that cannot be used:
the first 12 KiB of the real driver (which the loader would map and then
fault on) and a file that is no library at all. Each time the program shows
"Failed to load the graphics driver", ends when the box is answered and
exits with code 0; its log says why the driver was refused.

Usage: e2e_broken_driver.py TARNIX DRIVER"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop, fail  # noqa: E402


def broken_variants(driver):
    with open(driver, "rb") as f:
        whole = f.read()
    return {"cut": whole[:12 * 1024], "text": b"graphdriver is no library\n" * 100}


def visible_windows(s, pid):
    return s.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False).stdout.split()


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    tarnix, driver = (os.path.abspath(a) for a in sys.argv[1:])
    for name, data in broken_variants(driver).items():
        with XDesktop("tarnix-e2e-driver-") as s:
            os.makedirs(os.path.join(s.folder, "SYS"))
            with open(os.path.join(s.folder, "SYS", "BLITDRV.DLL"), "wb") as f:
                f.write(data)
            editor = s.start([tarnix])
            deadline = time.time() + 20
            box = None
            while box is None and time.time() < deadline:
                if editor.poll() is not None:
                    fail("%s: the editor ended with %d before it reported the driver" % (name, editor.returncode))
                found = visible_windows(s, editor.pid)
                box = found[0] if found else None
                time.sleep(0.2)
            if box is None:
                fail("%s: no message box appeared" % name)
            s.xdo("windowactivate", "--sync", box, pause=0.5)
            s.xdo("key", "Return", pause=0.5)
            try:
                code = editor.wait(timeout=20)
            except Exception:
                fail("%s: the editor did not end after the message box" % name)
            if code != 0:
                fail("%s: exit code %d, expected 0" % (name, code))
            with open(os.path.join(s.folder, "tarnix.log"), errors="replace") as f:
                log = f.read()
            if "Could not load the graphics driver" not in log or "cut short" not in log:
                fail("%s: the log does not say why the driver was refused:\n%s" % (name, log))
            print("%s driver: reported, exit code 0" % name)


if __name__ == "__main__":
    main()
