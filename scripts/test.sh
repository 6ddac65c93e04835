#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb xdotool x11-apps imagemagick sox
# Explicit, so that a folder configured by the demo without tests builds them again.
scripts/build.sh build -DVELM_BUILD_TESTS=ON -DVELM_BUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
