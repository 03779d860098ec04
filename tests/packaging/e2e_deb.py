#!/usr/bin/env python3
"""End-to-end test of the Debian package: CPack builds the .deb, its control
data names the libraries and the Qt plugins it needs, it unpacks with
`dpkg-deb -x` into a temporary root, and its editor, started there as its
desktop entry starts it (the Exec line, with the map in place of %f) from
another folder under Xvfb, opens the map and keeps its files in the XDG
folders.

Usage: e2e_deb.py CPACK BUILD_DIR DRIVER   (DRIVER below /usr)"""

import glob
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installed_editor import Desk, check_command_lines, check_files, fail, run_installed_editor  # noqa: E402


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    cpack, build, driver = sys.argv[1:]
    with Desk("tarnix-e2e-deb-") as desk:
        out = os.path.join(desk.folder, "package")
        made = subprocess.run([cpack, "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                              cwd=build, capture_output=True, text=True)
        debs = glob.glob(os.path.join(out, "*.deb"))
        if made.returncode != 0 or len(debs) != 1:
            fail("cpack made %r:\n%s%s" % (debs, made.stdout, made.stderr))
        deb = debs[0]
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Architecture", "Depends"],
                                capture_output=True, text=True, check=True).stdout
        for needed in (r"^Package: tarnix$", r"^Version: \d+\.\d+$", r"^Depends: .*libqt6widgets6",
                       r"^Depends: .*qt6-qpa-plugins"):
            if not re.search(needed, fields, re.M):
                fail("the package's control data lacks %s:\n%s" % (needed, fields))

        root = os.path.join(desk.folder, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        usr = os.path.join(root, "usr")
        check_files(usr, driver)
        check_command_lines(usr)

        # The menu runs the entry's Exec line with tarnix found on the PATH.
        entry = open(os.path.join(usr, "share", "applications", "tarnix.desktop")).read()
        exec_line = shlex.split(re.search(r"^Exec=(.*)$", entry, re.M).group(1))
        demo = os.path.join(usr, "share", "tarnix", "demo.map")
        if exec_line[-1:] != ["%f"]:
            fail("the desktop entry does not pass the file last: %r" % exec_line)
        command = [os.path.join(usr, "bin", exec_line[0])] + exec_line[1:-1]
        run_installed_editor(desk, command, os.path.join(usr, driver), demo, os.path.join(desk.folder, "elsewhere"))
        print("OK: %s unpacked and its editor started from the desktop entry's command" % os.path.basename(deb))


if __name__ == "__main__":
    main()
