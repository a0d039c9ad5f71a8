#!/usr/bin/env bash
# ./setup.sh test-package: the package installed with apt-get, a race played on the installed
# copy as a player who is not root, the installed files checked untouched, the package purged
# and nothing of it left. It changes the machine, so it runs as root (or through sudo) and
# not while another talmorix package is installed. The test of the installed copy comes from
# build/, built as `./setup.sh test` builds it (in CI, already built).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/package.sh"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo)
  else
    echo "test-package installs the package: run it as root" >&2
    exit 2
  fi
fi
if dpkg-query -W -f='${Status}' talmorix 2>/dev/null | grep -q 'ok installed'; then
  echo "a talmorix package is already installed; remove it first" >&2
  exit 2
fi
make_package
configure default
cmake --build "$here/build" -j "$jobs" --target test_host
trap '"${sudo[@]}" apt-get purge -y -qq talmorix >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg-query -L talmorix)
for f in /usr/games/talmorix /usr/lib/games/talmorix/talmorix-window.so \
         /usr/share/games/talmorix/TALMORIX.FNT \
         /usr/share/applications/talmorix.desktop /usr/share/man/man6/talmorix.6.gz \
         /usr/share/icons/hicolor/16x16/apps/talmorix.png \
         /usr/share/icons/hicolor/256x256/apps/talmorix.png \
         /usr/share/metainfo/invalid.talmorix.talmorix.metainfo.xml; do
  grep -qx "$f" <<<"$files" || { echo "the package does not install $f" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/talmorix.desktop
[ "$(man -w 6 talmorix)" = /usr/share/man/man6/talmorix.6.gz ]

played=$(TALMORIX_INSTALLED_GAME=/usr/games/talmorix "$here/build/tests/test_host" \
           --gtest_filter='Installed.ThePackagedGame*' 2>&1) &&
  grep -q '^\[  PASSED  \] 1 test' <<<"$played" ||
  { echo "$played" >&2; echo "the installed game did not play as it should" >&2; exit 1; }
grep '^\[       OK \]' <<<"$played"
# The race changed nothing that the package installed, and left nothing in its directory.
changed=$(dpkg --verify talmorix) || true
[ -z "$changed" ] || { echo "installed files changed: $changed" >&2; exit 1; }
extra=$(find /usr/share/games/talmorix -mindepth 1 | grep -vxF "$files" || true)
[ -z "$extra" ] || { echo "left in the game directory: $extra" >&2; exit 1; }

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq talmorix >/dev/null
trap - EXIT
state=$(dpkg-query -W -f='${db:Status-Status}' talmorix 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  echo "talmorix is $state after the purge" >&2
  exit 1
fi
left=()
while IFS= read -r f; do
  # A directory that another package owns too (/usr/games, /usr/share/man ...) stays.
  if [ -e "$f" ] && ! { [ -d "$f" ] && dpkg-query -S "$f" >/dev/null 2>&1; }; then
    left+=("$f")
  fi
done <<<"$files"
[ ${#left[@]} -eq 0 ] || { echo "left after the purge: ${left[*]}" >&2; exit 1; }
echo "package test: installed, played as a player, files verified, purged without a trace"
