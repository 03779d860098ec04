#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor in its run folder:
# build/release/run holds tarnix, the driver as SYS/BLITDRV.DLL and a demo map
# (demo.map with its tileset demo.tix) to open with File/Open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_BENCH=OFF
cmake --build build/release -j"$(nproc)"

cd build/release/run
for needed in tarnix SYS/BLITDRV.DLL demo.map demo.tix; do
  if [ ! -e "$needed" ]; then
    echo "The build did not lay out build/release/run/$needed." >&2
    exit 1
  fi
done
exec ./tarnix
