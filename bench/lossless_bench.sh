#!/usr/bin/env bash
# The block mode ("repair in place", --lossless) as a whole process against a
# lossless copy of the same file, timed in interleaved pairs by process_pairs
# (median of the per-pair ratios; see bench/process_pairs.cpp):
#   - a 24-megapixel photograph (6000 x 4000, 4:2:0, made from the 13 MP
#     fixture), 30000 registered defects, `lumisan --batch --lossless
#     --method replace --jobs 1` against `jpegtran -copy all` of the same
#     file: wall time (goal <= 1.15) and the peak memory of the lumisan
#     process against jpegtran's (goal <= 1.5).
# The in-process figure (the repair save against tjTransform, read-back
# included) is bench_lossless's. A goal not met is printed, not failed; a
# command that fails stops the script with status 1.
#
# Not part of CI. jpegtran comes with libjpeg-turbo-progs (scripts/install-deps).
#
#   bash bench/lossless_bench.sh [BUILD_DIR]      (default: build/bench-batch)
#   LOSSLESS_BENCH_RUNS=N: pairs (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-batch}
runs=${LOSSLESS_BENCH_RUNS:-5}
fixture=$root/../shared/fixtures/xiaomi-mi3.jpg
command -v jpegtran >/dev/null || { echo "lossless_bench: jpegtran is missing (bash scripts/install-deps)" >&2; exit 1; }

source "$root/bench/bench_build.sh"
bench_build lossless_bench "$root" "$build" lumisan reference_tools process_pairs
lumisan=$build/app/lumisan
tools=$build/bench/reference_tools
pairs=$build/bench/process_pairs

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-lossless-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config" "$work/home"

echo "Making the photograph and a dark-noise exposure with 30000 hot pixels (24 MP) ..."
"$tools" make-photo "$fixture" "$work/photo24.jpg" 6000 4000 1
"$tools" make-dark "$fixture" "$work/dark24.jpg" 6000 4000 30000
batch="env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=$work/config LUMISAN_HOME=$work/home $lumisan --batch"
$batch --register-defects "$work/dark24.jpg" --level 20 >/dev/null
# The run must really save in block mode: its line says how many blocks.
how=$($batch --jobs 1 --lossless --method replace -o "$work/out" "$work/photo24.jpg")
echo "  $how"
[[ $how == *"blocks re-encoded"* ]] || { echo "lossless_bench: the save was not made in block mode" >&2; exit 1; }

echo
echo "Ratios of whole-process wall time (subject / reference):"
"$pairs" --runs "$runs" --goal-below 1.15 --peak-vs-reference 1.5 \
  --label "24 MP, 30000 defects, --lossless replace / jpegtran -copy all" \
  "$batch --jobs 1 --lossless --method replace -o $work/out $work/photo24.jpg" \
  "jpegtran -copy all -outfile $work/copy.jpg $work/photo24.jpg"
