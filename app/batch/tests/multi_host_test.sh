#!/usr/bin/env bash
# The README's recipe for spreading a batch over machines, run as it stands
# against three ssh hosts on this machine: sshd in network namespaces of the
# test's own (inside a network namespace of its own, so that the addresses
# meet nothing outside), keys made for the run. Every result must equal the
# one a local batch writes but for the saving time; then one host is killed
# while it writes a result, and Parallel's retry must still give every photo
# exactly one result and leave no half-written file (the dead writer's
# temporary is swept by the next save in the folder).
#
#   multi_host_test.sh LUMISAN FIXTURES_DIR README
#   (exit 77 where namespaces or sshd cannot be had, saying why)
set -uo pipefail
lumisan=$(readlink -f "$1")
fixtures=$2
readme=$3
skip() { echo "multi_host_test: skipped: $*"; exit 77; }
fail() { echo "multi_host_test: FAIL: $*"; exit 1; }

if [[ -z ${LUMISAN_MULTI_HOST_INNER:-} ]]; then
  [[ $(id -u) == 0 ]] || skip "making network namespaces needs root"
  for tool in parallel ssh ssh-keygen ip unshare /usr/sbin/sshd; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
  done
  unshare --net true 2>/dev/null || skip "no network namespace can be made here"
  # The rest runs in a network namespace of its own.
  LUMISAN_MULTI_HOST_INNER=1 exec unshare --net -- bash "$0" "$@"
fi

# The recipe: the shell block of the README that uses hosts.txt.
recipe=$(awk '/^```sh$/ { block = ""; inside = 1; next }
              /^```$/ && inside { if (block ~ /--sshloginfile hosts.txt/) print block; inside = 0; next }
              inside { block = block $0 "\n" }' "$readme")
[[ -n $recipe ]] || fail "the README has no recipe with --sshloginfile hosts.txt"

work=$(mktemp -d "${TMPDIR:-/tmp}/lumisan-multi-host-XXXXXX")
namespaces=() sshd_pids=()
cleanup() {
  for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for ns in "${namespaces[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
ip link set lo up

# The shared folder: photos, results, maps and settings.
SHARED=$work/shared
mkdir -p "$SHARED/photos" "$SHARED/maps" "$SHARED/config/Orvanta" "$work/ssh"
for i in $(seq -w 1 24); do cp "$fixtures/xiaomi-mi3.jpg" "$SHARED/photos/p$i.jpg"; done
# A quality no host would use by itself: the results show the settings came along.
printf '[Save]\nm_nJpegQuality=91\n' > "$SHARED/config/Orvanta/Lumisan.conf"
export SHARED
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# Keys of this run only; the client knows the hosts by their key alone.
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host" || fail "ssh-keygen"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client" || fail "ssh-keygen"
cp "$work/ssh/client.pub" "$work/ssh/authorized_keys"
printf '* %s\n' "$(cat "$work/ssh/host.pub")" > "$work/ssh/known_hosts"
cat > "$work/ssh/config" <<EOF
Host *
  User root
  IdentityFile $work/ssh/client
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
EOF
export PARALLEL_SSH="ssh -F $work/ssh/config"

mkdir -p /run/sshd  # sshd's privilege separation folder, as its package makes it
: > "$SHARED/hosts.txt"
for n in 1 2 3; do
  ns=lumisan-test-$$-$n
  ip netns add "$ns" || skip "ip netns add failed"
  namespaces+=("$ns")
  ip link add "h$n" type veth peer name eth0 netns "$ns" || skip "no veth pair can be made"
  ip addr add "10.0.$n.1/24" dev "h$n" && ip link set "h$n" up
  ip netns exec "$ns" ip addr add "10.0.$n.2/24" dev eth0
  ip netns exec "$ns" ip link set eth0 up
  ip netns exec "$ns" ip link set lo up
  cat > "$work/ssh/sshd-$n.conf" <<EOF
ListenAddress 10.0.$n.2
HostKey $work/ssh/host
AuthorizedKeysFile $work/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
SetEnv PATH=$(dirname "$lumisan"):/usr/bin:/bin
EOF
  ip netns exec "$ns" /usr/sbin/sshd -D -e -f "$work/ssh/sshd-$n.conf" 2>"$work/sshd-$n.log" &
  sshd_pids+=($!)
  disown $!
  echo "1/10.0.$n.2" >> "$SHARED/hosts.txt"
done
for n in 1 2 3; do
  for _ in $(seq 1 100); do $PARALLEL_SSH "10.0.$n.2" true 2>/dev/null && break; sleep 0.05; done
  $PARALLEL_SSH "10.0.$n.2" true || { cat "$work/sshd-$n.log"; fail "host $n does not answer ssh"; }
done

# The reference: the same photos by a local batch with the same settings.
LUMISAN_HOME=$SHARED/maps XDG_CONFIG_HOME=$SHARED/config "$lumisan" --batch --jobs 1 --method median -o "$work/reference" "$SHARED/photos" >/dev/null ||
  fail "the local batch failed"

run_recipe() {  # name
  (cd "$SHARED" && bash -c "$recipe") >"$work/$1.out" 2>&1
}

check_results() {  # name
  local name=$1 expected actual
  expected=$(cd "$SHARED/photos" && ls -A)
  actual=$(cd "$SHARED/out" && ls -A)
  [[ $actual == "$expected" ]] || fail "$name: the results are not one per photo:\n$actual"
  for photo in "$SHARED"/photos/*.jpg; do
    local base differing
    base=$(basename "$photo")
    differing=$(cmp -l "$work/reference/$base" "$SHARED/out/$base" 2>/dev/null | wc -l)
    cmp -s <(stat -c %s "$work/reference/$base") <(stat -c %s "$SHARED/out/$base") ||
      fail "$name: $base is not the size of the local result"
    ((differing <= 19)) || fail "$name: $base differs from the local result in $differing bytes"
  done
  local processed
  processed=$(grep -c ': processed$' "$work/$name.out")
  [[ $processed == 24 ]] || { cat "$work/$name.out"; fail "$name: $processed photos reported processed, not 24"; }
}

# All three hosts.
run_recipe all || { cat "$work/all.out"; fail "the recipe failed with every host up"; }
check_results all
for n in 1 2 3; do
  grep -q "10.0.$n.2" "$SHARED/jobs.log" || fail "host $n ran no job"
done

# Host 2 killed while it writes a result: when a hidden temporary of one of
# its processes stands in the output folder.
rm -rf "$SHARED/out" "$SHARED/jobs.log"
(
  victim=${namespaces[1]}
  for _ in $(seq 1 20000); do
    for file in "$SHARED"/out/.lumisan-*; do
      [[ -e $file ]] || continue
      writer=${file##*/.lumisan-}
      writer=${writer%%-*}
      pids=" $(ip netns pids "$victim" | tr '\n' ' ') "
      if [[ $pids == *" $writer "* ]]; then
        kill -9 $pids 2>/dev/null
        echo "$writer" > "$work/killed"
        exit 0
      fi
    done
    sleep 0.001
  done
) &
killer=$!
run_recipe failing
status=$?
wait "$killer"
[[ -e $work/killed ]] || fail "host 2 was never caught writing a result"
((status == 0)) || { cat "$work/failing.out"; fail "the recipe failed although every job could be retried ($status)"; }
check_results failing
echo "multi_host_test: the recipe over 3 hosts equals a local batch, and a killed host's job is retried"
