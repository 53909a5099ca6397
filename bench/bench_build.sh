# Sourced by the whole-process benchmark scripts: the one Release build of
# the programs they pair, so each script still runs on its own.
#   bench_build NAME ROOT BUILD TARGET...
# Configures BUILD from ROOT and builds the targets; stops the script with
# "NAME: ..." when a target's program is missing afterwards. lumisan lies in
# BUILD/app, every other target in BUILD/bench.
bench_build() {
  local name=$1 root=$2 build=$3
  shift 3
  echo "Building (Release) in $build ..."
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMISAN_BUILD_BENCH=ON -DLUMISAN_BUILD_TESTS=OFF \
    -DLUMISAN_BUILD_LIBS=OFF -DLUMISAN_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target "$@" -j8 >/dev/null
  local target program
  for target in "$@"; do
    program=$build/bench/$target
    [[ $target == lumisan ]] && program=$build/app/lumisan
    [[ -x $program ]] || { echo "$name: the build did not produce $program" >&2; exit 1; }
  done
}
