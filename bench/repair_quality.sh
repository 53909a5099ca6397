#!/usr/bin/env bash
# The repair-quality benchmark in one command: builds repair_quality
# (Release, benchmarks on, tests off) and prints its tables. Deterministic:
# the same options print the same figures. Options go to the program
# (--scenes N, --hot N, --noise SIGMA, --amplitude SCALE, --seed N,
# --levels L1,L2,..., --fixture FILE); see bench/repair_quality.cpp.
#
#   bash bench/repair_quality.sh [OPTIONS]
#   REPAIR_QUALITY_BUILD=DIR: the build folder (default build/bench-quality)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPAIR_QUALITY_BUILD:-$root/build/bench-quality}
bash "$root/scripts/install-deps"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMISAN_BUILD_BENCH=ON -DLUMISAN_BUILD_TESTS=OFF \
  -DLUMISAN_BUILD_LIBS=OFF -DLUMISAN_BUILD_EXAMPLES=OFF -DLUMISAN_BUILD_SHELL=OFF >/dev/null
# The compiler's words go to a log, shown only when the build fails.
cmake --build "$build" --target repair_quality --parallel "$(nproc)" >"$build/repair_quality-build.log" 2>&1 ||
  { cat "$build/repair_quality-build.log" >&2; echo "repair_quality: the build failed" >&2; exit 1; }
exec "$build/bench/repair_quality" "$@"
