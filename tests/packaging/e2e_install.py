#!/usr/bin/env python3
"""End-to-end test of an installation: `cmake --install` of the build into a
temporary prefix, the files it must hold, --help and --version of both
programs, then the installed editor started under Xvfb from a folder of its
own with a relative map path: it opens the map, loads the installation's
driver, keeps user.cfg and its logs in the XDG folders and leaves nothing in
the folder it was started from. A map that cannot be read is reported and
the editor stays up; a driver named in user.cfg wins.

Usage: e2e_install.py CMAKE BUILD_DIR DRIVER   (DRIVER below the prefix)"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installed_editor import (Desk, check_command_lines, check_files, fail, run_installed_editor,  # noqa: E402
                              run_refusals)


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    cmake, build, driver = sys.argv[1:]
    with Desk("tarnix-e2e-install-") as desk:
        prefix = os.path.join(desk.folder, "prefix")
        install = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        if install.returncode != 0:
            fail("cmake --install failed:\n" + install.stdout + install.stderr)
        check_files(prefix, driver)
        check_command_lines(prefix)

        tarnix = [os.path.join(prefix, "bin", "tarnix")]
        elsewhere = os.path.join(desk.folder, "elsewhere")
        os.makedirs(elsewhere)
        relative_map = os.path.relpath(os.path.join(prefix, "share", "tarnix", "demo.map"), elsewhere)
        run_installed_editor(desk, tarnix, os.path.join(prefix, driver), relative_map, elsewhere)
        run_refusals(desk, tarnix, elsewhere)
        print("OK: installed into %s; the editor started from another folder with %s" % (prefix, relative_map))


if __name__ == "__main__":
    main()
