#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the stand-in host
# writes a test signal and renders it through the plug-in with a few settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DVELM_BUILD_TESTS=OFF -DVELM_BUILD_BENCH=OFF

host=build/host/velm-host
out=build/demo
mkdir -p "$out"
"$host" tone --freq 1000 --level -12 --seconds 2 --channels 2 "$out/tone.wav"
echo "rendering $out/tone.wav at unity settings:"
"$host" render "$out/tone.wav" "$out/tone-unity.wav"
echo "rendering with Low Gain 6 dB, High Mid Gain -4 dB at 7.5 kHz, oversampling on:"
"$host" render --set "Low Gain=6" --set "High Mid Frequency=7.5" --set "High Mid Gain=-4" \
  --set "Oversampling=1" "$out/tone.wav" "$out/tone-eq.wav"
echo "output files are in $out"
