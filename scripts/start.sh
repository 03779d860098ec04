#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor in its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_BENCH=OFF
cmake --build build/release -j"$(nproc)"

if [ -x build/release/run/tarnix ]; then
  cd build/release/run
  exec ./tarnix
fi
echo "The editor is not built yet; showing a summary of the demo map with tarnix-tool instead."
exec build/release/tools/tarnix-tool map-info build/release/run/demo.map
