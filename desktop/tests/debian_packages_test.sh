#!/usr/bin/env bash
# The Debian packages (debian/, built by scripts/build-debs): lintian finds
# no error and no warning in them; the libraries carry shlibs and the
# ldconfig trigger; every binary is hardened (BIND_NOW, fortified functions)
# and has no run path; unpacked into a fresh root, the program starts and
# hosts build against the -dev package through CMake and pkg-config.
#   debian_packages_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() { echo "debian_packages: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian dpkg-deb readelf pkg-config cmake c++; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-debian-test-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
bash "$source_dir/scripts/build-debs" "$work/debs" >/dev/null
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
libraries=(liblumisan-platform1 libsabrel1 libfennox1 libtolvane1 libquorrin1)
packages=(lumisan "${libraries[@]}" liblumisan-face-dev)
debs=()
for p in "${packages[@]}"; do
  deb=$work/debs/${p}_${version}_${arch}.deb
  [[ -f $deb ]] || fail "no $p package (made: $(ls "$work/debs"))"
  debs+=("$deb")
done

# lintian at its default level: nothing but information.
lintian "${debs[@]}" >"$work/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi

for p in "${libraries[@]}"; do
  deb=$work/debs/${p}_${version}_${arch}.deb
  shlibs=$(dpkg-deb -I "$deb" shlibs) && [[ $shlibs == *"$p (>= $version)"* ]] ||
    fail "$p has no shlibs entry for itself"
  triggers=$(dpkg-deb -I "$deb" triggers) && [[ $triggers == *"activate-noawait ldconfig"* ]] ||
    fail "$p has no ldconfig trigger"
done
depends=$(dpkg-deb -f "$work/debs/lumisan_${version}_${arch}.deb" Depends)
for needed in liblumisan-platform1 libqt6widgets6 libjpeg62-turbo; do
  [[ $depends == *"$needed"* ]] || fail "lumisan does not depend on $needed: $depends"
done

root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
libdir=$(dirname "$(find "$root/usr/lib" -name 'liblumisan-platform.so.1' | head -1)")
[[ -d $libdir ]] || fail "the platform library is not in the packages"
[[ -z $(find "$root/usr/lib" -name 'libplatform.so*') ]] || fail "a library is still called libplatform"

# The window module lies in the program's private folder, where the program
# looks for it from its own place.
module=$libdir/lumisan/lumisan-window.so
[[ -f $module ]] || fail "the window module is not in $libdir/lumisan"

for binary in "$root/usr/bin/lumisan" "$libdir"/lib*.so.1 "$module"; do
  dynamic=$(readelf -d "$binary")
  grep -qE 'FLAGS.*\bNOW\b|BIND_NOW' <<<"$dynamic" || fail "$(basename "$binary") is not linked with BIND_NOW"
  ! grep -qE 'RPATH|RUNPATH' <<<"$dynamic" || fail "$(basename "$binary") has a run path"
done
symbols=$(readelf --dyn-syms -W "$root/usr/bin/lumisan")
grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "lumisan calls no fortified function"

# The program, unpacked, finds its libraries where the system would.
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_LIBRARY_PATH="$libdir" "$root/usr/bin/lumisan" --version) == "lumisan $version" ]] ||
  fail "the unpacked program does not answer --version"

# Hosts of each library, against the -dev package: through find_package ...
for lib in sabrel fennox tolvane quorrin; do
  consumer=$source_dir/libs/$lib/tests/consumer
  cmake -S "$consumer" -B "$work/host-$lib" -DCMAKE_PREFIX_PATH="$root/usr" >"$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "the $lib host does not configure against the -dev package"; }
  cmake --build "$work/host-$lib" >"$work/host.log" 2>&1 || { cat "$work/host.log"; fail "the $lib host does not build"; }
  LD_LIBRARY_PATH="$libdir" "$work/host-$lib/consumer" >/dev/null || fail "the $lib host fails"
  # ... and through pkg-config.
  flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs "$lib") || fail "pkg-config $lib"
  # shellcheck disable=SC2086
  c++ -std=c++20 "$consumer/main.cpp" $flags -o "$work/pc-$lib" || fail "the $lib host does not build by pkg-config ($flags)"
  LD_LIBRARY_PATH="$libdir" "$work/pc-$lib" >/dev/null || fail "the $lib host built by pkg-config fails"
done
echo "debian_packages: ${packages[*]} built, lintian-clean, hosts built against liblumisan-face-dev"
