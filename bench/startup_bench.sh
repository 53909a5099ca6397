#!/usr/bin/env bash
# Start-up of `lumisan --batch`, whole process, against the same batch built
# as a program of its own without the toolkit (bench/startup_no_toolkit.cpp),
# timed in interleaved pairs by process_pairs (median of the per-pair
# ratios): a 480 x 360 photograph, median filter, one job, one thread, so
# that starting is most of the work. Not part of CI.
#
#   bash bench/startup_bench.sh [BUILD_DIR]    (default: build/bench-startup)
#   STARTUP_BENCH_RUNS=N: pairs (default 41)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench-startup}
runs=${STARTUP_BENCH_RUNS:-41}

source "$root/bench/bench_build.sh"
bench_build startup_bench "$root" "$build" lumisan startup_no_toolkit process_pairs
lumisan=$build/app/lumisan
alone=$build/bench/startup_no_toolkit
pairs=$build/bench/process_pairs

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-startup-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config/Orvanta" "$work/home"
cp "$root/../shared/fixtures/canon-s40.jpg" "$work/photo.jpg"
printf '[Save]\nm_nJpegQuality=85\n[Backup]\nm_csBackupFolder=Original\n' > "$work/config/Orvanta/Lumisan.conf"

env="env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=$work/config LUMISAN_HOME=$work/home"
args="--batch --jobs 1 --threads 1 --method median -o $work/out $work/photo.jpg >/dev/null"
echo "Libraries loaded: lumisan $(ldd "$lumisan" | wc -l), without the toolkit $(ldd "$alone" | wc -l)"
"$pairs" --runs "$runs" --label "batch start-up without the toolkit / lumisan --batch" \
  "$env $alone $args" "$env $lumisan $args"
