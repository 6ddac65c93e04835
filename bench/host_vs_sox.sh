#!/usr/bin/env bash
# velm-host render against sox's chain of five comparable filters on the same
# 60 s of 48 kHz stereo pink noise, side by side in one run: medians of 5
# alternating runs, with the ratio to sox (goals: no slower than sox with
# oversampling off, within 2 times it with oversampling on).
# Every run writes a new file (the last run's output is removed before it), so
# that neither tool pays for freeing the blocks of the file it replaces.
# Usage: bench/host_vs_sox.sh [BUILD_DIR] (default build). Installs sox and GNU time if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
host=$build/host/velm-host
[ -x "$host" ] || { echo "no $host: build first (scripts/build.sh $build)" >&2; exit 1; }
command -v sox >/dev/null || scripts/deps.sh sox
[ -x /usr/bin/time ] || scripts/deps.sh time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { /usr/bin/time -f %e -o "$work/time.txt" "$@" >/dev/null 2>&1; cat "$work/time.txt"; }

sox -n -r 48000 -c 2 -b 32 -e float "$work/in.wav" synth 60 pinknoise vol 0.5
: >"$work/sox.txt"
: >"$work/off.txt"
: >"$work/on.txt"
for run in 1 2 3 4 5; do
  rm -f "$work/sox.wav" "$work/off.wav" "$work/on.wav"
  seconds sox "$work/in.wav" -b 32 -e float "$work/sox.wav" \
    highpass 12 bass 6 100 equalizer 500 1q 3 equalizer 5000 1q -4 treble 5 10000 >>"$work/sox.txt"
  seconds "$host" render --set Oversampling=0 "$work/in.wav" "$work/off.wav" >>"$work/off.txt"
  seconds "$host" render --set Oversampling=1 "$work/in.wav" "$work/on.wav" >>"$work/on.txt"
done
sox_s=$(median <"$work/sox.txt")
off_s=$(median <"$work/off.txt")
on_s=$(median <"$work/on.txt")
echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sox chain:                     $sox_s s"
awk -v s="$sox_s" -v t="$off_s" 'BEGIN { printf "velm-host, oversampling off:   %s s, %.2f times sox (goal at most 1)\n", t, t / s }'
awk -v s="$sox_s" -v t="$on_s" 'BEGIN { printf "velm-host, oversampling on:    %s s, %.2f times sox (goal at most 2)\n", t, t / s }'
