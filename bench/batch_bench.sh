#!/usr/bin/env bash
# Whole-batch timing of `lumisan --batch --method median` on 20 photographs of
# 12 megapixels (4000 x 3000, made here from the camera fixture with noise
# added, EXIF block kept), beside
#   (a) the same work done by the core in one process (bench_batch_core):
#       goal: the command line takes at most 1.05 x as long;
#   (b) ImageMagick's `convert IN -median 3 -quality 85 OUT`, once per file:
#       goal: the command line is at least 8 x faster.
# Not part of CI. Installs imagemagick itself when missing (never through
# scripts/install-deps).
#
#   bash bench/batch_bench.sh [BUILD_DIR]      (default: build/bench-batch)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-batch}
files=20
runs=${BATCH_BENCH_RUNS:-5}

status=$(dpkg-query -W -f='${Status}' imagemagick 2>/dev/null || true)
if [[ "$status" != "install ok installed" ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends imagemagick
fi
# The package's own program, whatever else on PATH is called convert.
convert=/usr/bin/convert
[[ -x /usr/bin/convert-im6.q16 ]] && convert=/usr/bin/convert-im6.q16

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMISAN_BUILD_BENCH=ON -DLUMISAN_BUILD_TESTS=OFF \
  -DLUMISAN_BUILD_LIBS=OFF -DLUMISAN_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target lumisan bench_batch_core -j8 >/dev/null
lumisan=$build/app/lumisan
core=$build/bench/bench_batch_core

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/photos" "$work/config" "$work/home"

echo "Making $files photographs of 4000 x 3000 ..."
fixture=$root/../shared/fixtures/xiaomi-mi3.jpg
for i in $(seq 1 $files); do
  # A different crop and noise per file, so no two files are alike.
  "$convert" "$fixture" -crop "4000x3000+$((i * 9))+$((i * 5))" +repage -seed "$i" -attenuate 0.4 \
    +noise Gaussian -quality 92 "$work/photos/photo-$(printf %02d "$i").jpg"
done

now_ns() { date +%s%N; }
median_seconds() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1e9}'; }
# Wall time in nanoseconds of one run of the command.
one_run() {
  local t0; t0=$(now_ns)
  "$@" >/dev/null
  echo $(( $(now_ns) - t0 ))
}

# The batch reads its settings from a fresh, empty profile: quality 85.
batch() {
  rm -rf "$work/out-batch"
  env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" LUMISAN_HOME="$work/home" \
    "$lumisan" --batch --method median --quality 85 -o "$work/out-batch" "$work/photos"
}
in_process() {
  rm -rf "$work/out-core"
  "$core" "$work/photos" "$work/out-core" 85
}
imagemagick() {
  rm -rf "$work/out-im"; mkdir -p "$work/out-im"
  for f in "$work"/photos/*.jpg; do "$convert" "$f" -median 3 -quality 85 "$work/out-im/$(basename "$f")"; done
}

batch >/dev/null; in_process >/dev/null  # warm the page cache
echo "Timing ($runs runs each, median; the batch and the core alternate so both see the same load) ..."
batch_times=(); core_times=()
for _ in $(seq 1 "$runs"); do
  batch_times+=($(one_run batch))
  core_times+=($(one_run in_process))
done
t_batch=$(median_seconds "${batch_times[@]}")
t_core=$(median_seconds "${core_times[@]}")
im_times=()
for _ in $(seq 1 "${BATCH_BENCH_IM_RUNS:-1}"); do im_times+=($(one_run imagemagick)); done
t_im=$(median_seconds "${im_times[@]}")

# Same work: each result differs from the core's at most in the 19
# characters of the saving time.
for f in "$work"/out-core/*.jpg; do
  differing=$(cmp -l "$f" "$work/out-batch/$(basename "$f")" 2>&1 | wc -l)
  if ((differing > 19)); then echo "$(basename "$f"): the batch's result differs from the core's"; exit 1; fi
done

awk -v b="$t_batch" -v c="$t_core" -v m="$t_im" -v n="$files" 'BEGIN {
  printf "lumisan --batch (median, q85):   %7.3f s  (%.3f s per photo)\n", b, b / n
  printf "core in one process:             %7.3f s\n", c
  printf "ImageMagick convert per file:    %7.3f s\n", m
  printf "(a) batch / core        = %.3f   goal <= 1.05  %s\n", b / c, (b / c <= 1.05 ? "met" : "NOT met")
  printf "(b) ImageMagick / batch = %.2f    goal >= 8     %s\n", m / b, (m / b >= 8 ? "met" : "NOT met")
}'
