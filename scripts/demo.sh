#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DVELM_BUILD_TESTS=OFF -DVELM_BUILD_BENCH=OFF
build/host/velm-params
