#!/usr/bin/env bash
# The batch spread over several processes by GNU Parallel, as the README
# shows it: every file's result is there, the exit statuses are collected
# (one job with a broken file fails, alone), and each progress line appears
# exactly once. The --sshlogin form is run with ":" (this machine), the
# same command line that spreads the list over other machines.
#
#   gnu_parallel_test.sh LUMISAN FIXTURES_DIR     (exit 77: parallel missing)
set -uo pipefail
lumisan=$1
fixtures=$2
command -v parallel >/dev/null || { echo "GNU Parallel is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-parallel-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/cfg" "$work/home"
export XDG_CONFIG_HOME=$work/cfg LUMISAN_HOME=$work/home XDG_RUNTIME_DIR=$work TMPDIR=$work
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
for i in $(seq 1 7); do cp "$fixtures/canon-s40.jpg" "$work/in/photo-$i.jpg"; done
printf '\377\330\377' > "$work/in/photo-8.jpg"
ls "$work"/in/*.jpg > "$work/list.txt"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_run() {  # name, parallel's status, the output folder
  local name=$1 status=$2 out=$3
  # Parallel's status is the number of jobs that failed: the one with photo-8.
  [[ $status == 1 ]] || fail "$name: parallel exited $status, not 1"
  for i in $(seq 1 7); do [[ -s $out/photo-$i.jpg ]] || fail "$name: photo-$i.jpg has no result"; done
  [[ ! -e $out/photo-8.jpg ]] || fail "$name: the broken file has a result"
  for i in $(seq 1 8); do
    local lines
    lines=$(grep -c "photo-$i.jpg: \(processed\|failed\)" "$work/$name.out")
    [[ $lines == 1 ]] || fail "$name: photo-$i.jpg reported $lines times"
  done
  [[ $(tail -n +2 "$work/$name.log" | wc -l) == 4 ]] || fail "$name: the job log does not list 4 jobs"
}

parallel --jobs 3 -n 2 --joblog "$work/local.log" \
  "$lumisan" --batch --jobs 1 --method median -o "$work/out-local" :::: "$work/list.txt" > "$work/local.out" 2>&1
check_run local $? "$work/out-local"

parallel --sshlogin 2/: -n 2 --joblog "$work/ssh.log" \
  "$lumisan" --batch --jobs 1 --method median -o "$work/out-ssh" :::: "$work/list.txt" > "$work/ssh.out" 2>&1
check_run ssh $? "$work/out-ssh"

if ((failures)); then
  echo "--- output of the local run:"; cat "$work/local.out"
  exit 1
fi
echo "gnu_parallel_test: the batch runs under GNU Parallel"
