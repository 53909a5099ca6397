#!/usr/bin/env bash
# The program loads the window module (and with it Qt Gui, Widgets and
# PrintSupport) only when a window opens, and only from its own place:
#   - --help, --version, a refused option and a batch run map none of them
#     (the loader's own account, LD_DEBUG=files), while Qt Core is mapped;
#   - a window (offscreen) maps the module and Qt Widgets;
#   - a copy of the program without its module beside it refuses to open a
#     window, saying why, even with a module in the current folder and on
#     LD_LIBRARY_PATH.
#   window_module_test.sh PROGRAM PHOTO
set -euo pipefail
program=$1
photo=$2
fail() { echo "window_module: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-window-module-XXXXXX")
trap 'kill "${window:-}" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config" "$work/home" "$work/out"
run() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" LUMISAN_HOME="$work/home" "$@"; }
gui='file=[^ ]*(libQt6(Gui|Widgets|PrintSupport)|lumisan-window)'

cases=("--help" "--version" "--no-such-option" "--batch --jobs 1 --threads 1 --method median -o $work/out $photo")
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086
  run LD_DEBUG=files "$program" $args >/dev/null 2>"$work/loads.txt" || true
  grep -q 'file=[^ ]*libQt6Core' "$work/loads.txt" || fail "lumisan $args: the loader's account names no Qt Core"
  if grep -E "$gui" "$work/loads.txt"; then fail "lumisan $args maps a library of the window"; fi
done
[[ -n $(ls "$work/out") ]] || fail "the batch run wrote nothing"

# The window, until the module and Qt Widgets are initialised.
# Started without the run function, so that $! is the program itself and the
# kill below ends it rather than a subshell around it.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" LUMISAN_HOME="$work/home" \
  LD_DEBUG=files QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>"$work/window.txt" &
window=$!
for _ in $(seq 1 300); do
  if grep -q 'calling init: [^ ]*lumisan-window\.so' "$work/window.txt" &&
     grep -q 'calling init: [^ ]*libQt6Widgets' "$work/window.txt"; then
    break
  fi
  kill -0 "$window" 2>/dev/null || break
  sleep 0.1
done
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
# Nothing left writing the window's account: a window outliving the kill would.
for fd in /proc/[0-9]*/fd/*; do
  [[ $(readlink "$fd" 2>/dev/null) != "$work/window.txt" ]] || fail "the window outlived its kill"
done
grep -q 'calling init: [^ ]*lumisan-window\.so' "$work/window.txt" || fail "the window did not load its module"
grep -q 'calling init: [^ ]*libQt6Widgets' "$work/window.txt" || fail "the window did not load Qt Widgets"

# A copy without its module: the one in the current folder and on the
# library path is not taken.
module=$(grep -oE 'file=[^ ]*lumisan-window\.so' "$work/window.txt" | head -1 | cut -d= -f2)
mkdir -p "$work/copy/bin" "$work/cwd"
cp "$program" "$work/copy/bin/lumisan"
cp "$module" "$work/cwd/lumisan-window.so"
libraries=$(dirname "$(dirname "$module")")
status=0
(cd "$work/cwd" && run LD_LIBRARY_PATH="$libraries:$work/cwd" QT_QPA_PLATFORM=offscreen \
  "$work/copy/bin/lumisan" >/dev/null 2>"$work/copy.txt") || status=$?
[[ $status == 1 ]] || fail "the copy without its module ended with status $status, not 1"
grep -q 'cannot open the window' "$work/copy.txt" || fail "the copy did not say why: $(cat "$work/copy.txt")"
echo "window_module: no window library without a window; the module only from the program's own place"
