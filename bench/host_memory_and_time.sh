#!/usr/bin/env bash
# velm-host render: peak memory on 10 minutes of 96 kHz stereo (goal: below
# 64 MB, whatever the length), and wall time on 60 s of 48 kHz stereo against
# another velm-host (an older build), medians of 5 alternating runs.
# Usage: bench/host_memory_and_time.sh [BUILD_DIR] [REFERENCE_VELM_HOST]
# (defaults: build, and no reference). Installs GNU time if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reference=${2:-}
host=$build/host/velm-host
[ -x "$host" ] || { echo "no $host: build first (scripts/build.sh $build)" >&2; exit 1; }
[ -x /usr/bin/time ] || scripts/deps.sh time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Wall seconds of one run of the command.
seconds() { /usr/bin/time -f %e -o "$work/time.txt" "$@" >/dev/null 2>&1; cat "$work/time.txt"; }

"$host" tone --seconds 600 --rate 96000 --channels 2 "$work/long.wav"
/usr/bin/time -v -o "$work/memory.txt" "$host" render "$work/long.wav" "$work/long-out.wav" 2>/dev/null
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/memory.txt")
echo "render, 10 min of 96 kHz stereo ($(du -m "$work/long.wav" | cut -f1) MB in): peak memory $((peak_kb / 1024)) MB" \
     "(goal below 64 MB: $([ "$peak_kb" -lt $((64 * 1024)) ] && echo met || echo NOT met))"
rm -f "$work/long.wav" "$work/long-out.wav"

"$host" tone --seconds 60 --rate 48000 --channels 2 "$work/in.wav"
for oversampling in 0 1; do
  : >"$work/new.txt"
  : >"$work/old.txt"
  for run in 1 2 3 4 5; do
    rm -f "$work/new.wav" "$work/old.wav" # each run writes a new file
    seconds "$host" render --set "Oversampling=$oversampling" "$work/in.wav" "$work/new.wav" >>"$work/new.txt"
    if [ -n "$reference" ]; then
      seconds "$reference" render --set "Oversampling=$oversampling" "$work/in.wav" "$work/old.wav" >>"$work/old.txt"
    fi
  done
  line="render, 60 s of 48 kHz stereo, oversampling $oversampling: $(median <"$work/new.txt") s"
  if [ -n "$reference" ]; then
    line="$line, reference $(median <"$work/old.txt") s"
  fi
  echo "$line"
done
