#!/usr/bin/env bash
# Runs the README's test command once on a fresh, minimal Debian 12, as a new user's machine
# starts: debootstrap --variant=minbase bookworm, a clean clone of the committed HEAD, then
# ./scripts/test.sh as root, which installs what it needs through the project's own setup.sh.
# By hand only, not in CI: it builds everything cold (about a quarter of an hour of all cores)
# and needs root, network access to a Debian mirror and about 8 GB of disk.
#
#   scripts/fresh-check.sh [--keep] [work folder]
#
# The tests run in their own network namespace, so their servers never meet those of the host.
# Without --keep the chroot is deleted at the end.
set -euo pipefail

keep=false
if [ "${1:-}" = "--keep" ]; then
    keep=true
    shift
fi
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: run as root" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=${1:-$(mktemp -d /var/tmp/pelicarte-fresh.XXXXXX)}
system="$work/bookworm"

if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

mounted=()
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if ! $keep; then
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

mountInto() { # mountInto <target below the chroot> <mount arguments...>
    mkdir -p "$system$1"
    mount "${@:2}" "$system$1"
    mounted+=("$system$1")
}

started=$SECONDS
echo "== debootstrap into $system"
debootstrap --variant=minbase bookworm "$system" "$mirror"
cp /etc/resolv.conf "$system/etc/resolv.conf"
# The installer writes the loopback names; debootstrap does not, and without them "localhost"
# resolves nowhere in the tests' network namespace.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$system/etc/hosts"

echo "== clean clone of $(git -C "$root" rev-parse --short HEAD)"
git clone --quiet --no-hardlinks "$root" "$system/src/pelicarte"
git -C "$system/src/pelicarte" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"

mountInto /proc -t proc proc
mountInto /sys -t sysfs sys
mountInto /dev --bind /dev
mountInto /dev/pts -t devpts devpts
mountInto /tmp -t tmpfs tmpfs

# Runs a command inside the chroot with a bare root environment.
inChroot=(chroot "$system" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)

echo "== the project's setup, with the network"
"${inChroot[@]}" /src/pelicarte/scripts/setup.sh

echo "== ./scripts/test.sh, in a network namespace of its own"
testsStarted=$SECONDS
status=0
# Besides loopback the namespace gets one more address of this computer, as a machine on a
# network has: the tests that refuse plain HTTP to other hosts send to it.
unshare --net bash -c 'ip link set lo up && ip addr add 192.0.2.10/32 dev lo && exec "$@"' \
    fresh-check \
    "${inChroot[@]}" bash -c 'cd /src/pelicarte && ./scripts/test.sh' || status=$?

echo "== setup $((testsStarted - started)) s, build and tests $((SECONDS - testsStarted)) s," \
    "in all $((SECONDS - started)) s"
if [ "$status" -eq 0 ]; then
    echo "fresh-check: passed"
else
    echo "fresh-check: FAILED (status $status)" >&2
fi
exit "$status"
