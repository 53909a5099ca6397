#!/usr/bin/env bash
# Whole-process benchmarks of `lumisan --batch`, each against a reference
# doing the same work, timed in interleaved pairs by process_pairs (median of
# the per-pair ratios; see bench/process_pairs.cpp):
#   - one 24-megapixel photograph (6000 x 4000, 4:2:0), median filter, q85:
#     one thread against TurboJPEG + OpenCV glued on huge pages (<= 1.0) and
#     against a bare TurboJPEG decode + encode (<= 1.15); all cores against
#     the glued tools (<= 0.75); peak memory of the lumisan process itself
#     against the 32-bit picture (<= 1.3);
#   - 32 photographs of 13 megapixels: the default --jobs against --jobs 1
#     (>= 8 x the photos per second) and against one process per photo,
#     15 at a time through xargs (>= 1.3 x);
#   - pixel replacement with 30000 registered defects against the median run
#     on the same photograph (<= 1.05), and the interpolating replacement
#     (--interpolate) against the plain one, same photo and map (<= 1.1);
#   - registration from a 24-megapixel dark-noise exposure against a decode
#     plus two lossless rotations and their decodes (<= 1.2).
# The results of --jobs 1 and of the default --jobs are compared byte for
# byte: they may differ only in the 19 characters of the saving time, and
# anything more stops the script with status 1. Any command that fails stops
# it too. A goal not met is printed, not failed.
#
# Not part of CI. The OpenCV reference needs libopencv-dev (not installed
# by scripts/install-deps; without it those rows are skipped).
#
#   bash bench/batch_bench.sh [BUILD_DIR]      (default: build/bench-batch)
#   BATCH_BENCH_RUNS=N: pairs per figure (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-batch}
runs=${BATCH_BENCH_RUNS:-5}
fixture=$root/../shared/fixtures/xiaomi-mi3.jpg

source "$root/bench/bench_build.sh"
bench_build batch_bench "$root" "$build" lumisan reference_tools process_pairs
lumisan=$build/app/lumisan
tools=$build/bench/reference_tools
pairs=$build/bench/process_pairs

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/photos13" "$work/config" "$work/home" "$work/rotations"

echo "Making the photographs (24 MP, 32 x 13 MP, a 24 MP dark-noise exposure) ..."
"$tools" make-photo "$fixture" "$work/photo24.jpg" 6000 4000 1
for i in $(seq 1 32); do
  "$tools" make-photo "$fixture" "$work/photos13/photo-$(printf %02d "$i").jpg" 4208 3120 "$((i + 1))" &
  (( i % 8 == 0 )) && wait
done
wait
"$tools" make-dark "$fixture" "$work/dark24.jpg" 6000 4000 30000
picture_mib=$(awk 'BEGIN { printf "%.2f", 6000 * 4000 * 4 / 1048576 }')

# A fresh profile of our own: quality 85, no backups needed (-o folders).
batch="env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=$work/config LUMISAN_HOME=$work/home $lumisan --batch"
one="$batch --jobs 1 --threads 1 --quality 85"
have_opencv=0
"$tools" glued-median "$work/photo24.jpg" "$work/glued.jpg" 85 2>/dev/null && have_opencv=1

echo
echo "Ratios of whole-process wall time (subject / reference):"
if ((have_opencv)); then
  "$pairs" --runs "$runs" --goal-below 1.0 --picture-mib "$picture_mib" --peak-goal 1.3 \
    --label "24 MP median, one thread / TurboJPEG+OpenCV glued" \
    "$one --method median -o $work/out24 $work/photo24.jpg" \
    "$tools glued-median $work/photo24.jpg $work/glued.jpg 85"
else
  echo "  (TurboJPEG+OpenCV rows skipped: install libopencv-dev and rebuild)"
fi
"$pairs" --runs "$runs" --goal-below 1.15 \
  --label "24 MP median, one thread / bare TurboJPEG decode+encode" \
  "$one --method median -o $work/out24 $work/photo24.jpg" \
  "$tools decode-encode $work/photo24.jpg $work/bare.jpg 85"
if ((have_opencv)); then
  "$pairs" --runs "$runs" --goal-below 0.75 \
    --label "24 MP median, all cores / TurboJPEG+OpenCV glued" \
    "$batch --jobs 1 --quality 85 --method median -o $work/out24 $work/photo24.jpg" \
    "$tools glued-median $work/photo24.jpg $work/glued.jpg 85"
fi

echo
echo "Photos per second, 32 photos of 13 MP (reference's rate / subject's rate):"
"$pairs" --runs "$runs" --goal-above 8 --label "--jobs 1 time / --jobs default time" \
  --before "rm -rf $work/out13" \
  "$one --method median -o $work/out13 $work/photos13" \
  "$batch --quality 85 --method median -o $work/out13 $work/photos13"
"$pairs" --runs "$runs" --goal-above 1.3 --label "xargs -P 15 processes time / --jobs default time" \
  --before "rm -rf $work/out13" \
  "ls $work/photos13/*.jpg | xargs -P 15 -n 1 $one --method median -o $work/out13" \
  "$batch --quality 85 --method median -o $work/out13 $work/photos13"

echo
echo "Registration and pixel replacement (24 MP, one thread):"
$batch --register-defects "$work/dark24.jpg" --level 20 >/dev/null
"$pairs" --runs "$runs" --goal-below 1.05 --label "replacement (registered defects) / median" \
  "$one --method replace -o $work/out-replace $work/photo24.jpg" \
  "$one --method median -o $work/out24 $work/photo24.jpg"
"$pairs" --runs "$runs" --goal-below 1.1 --label "--interpolate replacement / plain replacement, same map" \
  "$one --method replace --interpolate -o $work/out-interpolate $work/photo24.jpg" \
  "$one --method replace -o $work/out-replace $work/photo24.jpg"
"$pairs" --runs "$runs" --goal-below 1.2 --label "--register-defects / decode + 2 rotations + decodes" \
  "$batch --register-defects $work/dark24.jpg --level 20" \
  "$tools rotations $work/dark24.jpg $work/rotations"
defects=$(find "$work/home" -name '*.ccd' -size +0 -printf '%s\n' | head -1)
echo "  (landscape map file: ${defects:-?} bytes)"

echo
echo "Same bytes from --jobs 1 and the default --jobs ..."
rm -rf "$work/out-one" "$work/out-all"
$one --method median -o "$work/out-one" "$work/photos13" >/dev/null
$batch --quality 85 --method median -o "$work/out-all" "$work/photos13" >/dev/null
compared=0
for f in "$work"/out-one/*.jpg; do
  other=$work/out-all/$(basename "$f")
  [[ -f $other ]] || { echo "batch_bench: $(basename "$f") is missing from the --jobs run" >&2; exit 1; }
  # cmp exits 1 when the files differ, as they do in the saving time.
  differing=$(cmp -l "$f" "$other" 2>&1 || true)
  count=$(printf '%s' "$differing" | grep -c . || true)
  if [[ $(stat -c %s "$f") != $(stat -c %s "$other") ]] || ((count > 19)); then
    echo "batch_bench: $(basename "$f") differs between --jobs 1 and --jobs (beyond the saving time)" >&2
    exit 1
  fi
  compared=$((compared + 1))
done
((compared == 32)) || { echo "batch_bench: only $compared results to compare" >&2; exit 1; }
echo "  $compared results identical apart from the saving time"
