#!/usr/bin/env bash
# The hot-pixel finder's benchmark in one command: builds find_defects
# (Release, benchmarks on, tests off) and prints its tables: precision and
# recall for N = 1, 3, 5, 10, 20 photos and both demosaics, moving stars,
# time against decoding on every core and peak memory on 24-megapixel
# photos. Deterministic but for the times. Options go to the program
# (--trials N, --hot N, --seed N, --fixture FILE, --big N, --rules M/S,...);
# see bench/find_defects.cpp.
#
#   bash bench/find_defects.sh [OPTIONS]
#   FIND_DEFECTS_BUILD=DIR: the build folder (default build/bench-quality)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FIND_DEFECTS_BUILD:-$root/build/bench-quality}
bash "$root/scripts/install-deps"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMISAN_BUILD_BENCH=ON -DLUMISAN_BUILD_TESTS=OFF \
  -DLUMISAN_BUILD_LIBS=OFF -DLUMISAN_BUILD_EXAMPLES=OFF -DLUMISAN_BUILD_SHELL=OFF >/dev/null
cmake --build "$build" --target find_defects --parallel "$(nproc)" >/dev/null
exec "$build/bench/find_defects" "$@"
