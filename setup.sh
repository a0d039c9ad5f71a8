#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what is missing, build, start the game
#   ./setup.sh test                      install what is missing, build, run every test
#   ./setup.sh test-sanitize             the same tests built with ASan + UBSan
#   ./setup.sh test-clang                the same tests built by clang, optimised (Release)
#   ./setup.sh bench                     build and run the benchmarks
#   ./setup.sh fuzz [SECONDS]            the libFuzzer targets, each for SECONDS (15)
#   ./setup.sh package                   the Debian package, build-package/talmorix_*.deb
#   ./setup.sh test-package              the package installed, played, verified and purged
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libx11-dev libgtest-dev libgmock-dev
          libbenchmark-dev unifont xvfb xauth xdotool clang libclang-rt-14-dev)
# For the package only: dpkg-shlibdeps and dpkg-buildflags, file (which CPack asks which
# files are programs), the checkers of the desktop files and of the package, and man.
package_tools=(dpkg-dev file desktop-file-utils appstream lintian man-db)

install_missing() {  # install_missing [more packages]
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local apt=(apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      apt=(sudo apt-get)
    else
      echo "These Debian packages are missing; install them with:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      return 0
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${missing[@]}" >/dev/null
}

build() {  # build DIR [cmake options]: later options win over the default build type
  local dir=$1
  shift
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The Debian package of a build with Debian's layout for games and Debian's compiler and
# linker flags (hardening included), its desktop files checked, then lintian on the .deb,
# whose path it leaves in $deb.
make_package() {
  local flags links
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags=$(cd "$here" && echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)")
  links=$(cd "$here" && dpkg-buildflags --get LDFLAGS)
  build "$here/build-package" -DCMAKE_BUILD_TYPE=None -DTALMORIX_GAMES_LAYOUT=ON \
    -DTALMORIX_TESTS=OFF -DTALMORIX_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$links"
  desktop-file-validate "$here/packaging/talmorix.desktop"
  appstreamcli validate --no-net "$here"/build-package/packaging/*.metainfo.xml
  rm -f "$here"/build-package/talmorix_*.deb
  (cd "$here/build-package" && cpack -G DEB >/dev/null)
  deb=$(ls "$here"/build-package/talmorix_*.deb)
  local report status=0
  report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  echo "lintian: ${report:-no errors, no warnings}"
  [ "$status" -eq 0 ] || { echo "lintian finds errors in $deb" >&2; exit 1; }
  echo "made $deb"
}

# Installs the package with apt-get, plays a race on the installed copy as a player who is
# not root, checks that the installed files are untouched, purges the package and checks that
# nothing of it is left. It changes the machine, so it runs as root (or through sudo) and
# not while another talmorix package is installed.
test_package() {
  local sudo=()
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
  build "$here/build"  # the test of the installed copy
  trap '"${sudo[@]}" apt-get purge -y -qq talmorix >/dev/null 2>&1 || true' EXIT
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
  local files
  files=$(dpkg-query -L talmorix)
  for f in /usr/games/talmorix /usr/share/games/talmorix/TALMORIX.FNT \
           /usr/share/applications/talmorix.desktop /usr/share/man/man6/talmorix.6.gz \
           /usr/share/icons/hicolor/16x16/apps/talmorix.png \
           /usr/share/icons/hicolor/256x256/apps/talmorix.png \
           /usr/share/metainfo/invalid.talmorix.talmorix.metainfo.xml; do
    grep -qx "$f" <<<"$files" || { echo "the package does not install $f" >&2; exit 1; }
  done
  desktop-file-validate /usr/share/applications/talmorix.desktop
  [ "$(man -w 6 talmorix)" = /usr/share/man/man6/talmorix.6.gz ]

  local played
  played=$(TALMORIX_INSTALLED_GAME=/usr/games/talmorix "$here/build/tests/test_host" \
             --gtest_filter='Installed.ThePackagedGame*' 2>&1) &&
    grep -q '^\[  PASSED  \] 1 test' <<<"$played" ||
    { echo "$played" >&2; echo "the installed game did not play as it should" >&2; exit 1; }
  grep '^\[       OK \]' <<<"$played"
  # The race changed nothing that the package installed, and left nothing in its directory.
  local changed
  changed=$(dpkg --verify talmorix) || true
  [ -z "$changed" ] || { echo "installed files changed: $changed" >&2; exit 1; }
  local extra
  extra=$(find /usr/share/games/talmorix -mindepth 1 | grep -vxF "$files" || true)
  [ -z "$extra" ] || { echo "left in the game directory: $extra" >&2; exit 1; }

  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq talmorix >/dev/null
  trap - EXIT
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' talmorix 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "talmorix is $state after the purge" >&2
    exit 1
  fi
  local left=()
  while IFS= read -r f; do
    # A directory that another package owns too (/usr/games, /usr/share/man ...) stays.
    if [ -e "$f" ] && ! { [ -d "$f" ] && dpkg-query -S "$f" >/dev/null 2>&1; }; then
      left+=("$f")
    fi
  done <<<"$files"
  [ ${#left[@]} -eq 0 ] || { echo "left after the purge: ${left[*]}" >&2; exit 1; }
  echo "package test: installed, played as a player, files verified, purged without a trace"
}

command=${1:-play}
[ $# -gt 0 ] && shift
case "$command" in
  play)
    install_missing
    build "$here/build"
    # The score files of this copy live where an installed copy's do, in the player's data
    # directory, not in build/: a clean rebuild keeps them.
    if [ -z "${TALMORIX_SCORES:-}" ]; then
      data_home=${XDG_DATA_HOME:-}
      [[ $data_home == /* ]] || data_home=${HOME:+$HOME/.local/share}
      [ -n "$data_home" ] && export TALMORIX_SCORES="$data_home/talmorix"
    fi
    exec "$here/build/talmorix" "$@"
    ;;
  test)
    install_missing
    build "$here/build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure
    ;;
  test-sanitize)
    install_missing
    build "$here/build-sanitize" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTALMORIX_SANITIZE=ON \
      -DTALMORIX_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$here/build-sanitize" -j "$jobs" --output-on-failure
    ;;
  test-clang)
    install_missing
    build "$here/build-clang" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_COMPILER=clang++ -DTALMORIX_BENCH=OFF
    ctest --test-dir "$here/build-clang" -j "$jobs" --output-on-failure
    ;;
  bench)
    install_missing
    build "$here/build-bench" -DCMAKE_BUILD_TYPE=Release -DTALMORIX_TESTS=OFF
    # The window host's benchmark needs a display: a virtual one when there is none.
    display=()
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      display=(xvfb-run -a)
    fi
    echo "Benchmarks on $(nproc) cores; each figure beside its goal (goal_*), medians of repeats."
    for b in "$here"/build-bench/bench/bench_*; do
      [ -x "$b" ] && (cd "$here/build-bench" && "${display[@]}" "$b")
    done
    ;;
  fuzz)
    install_missing
    build "$here/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ \
      -DTALMORIX_FUZZ=ON -DTALMORIX_TESTS=OFF -DTALMORIX_BENCH=OFF
    seconds=${1:-15}
    for target in image_load course_map course_index score_file; do
      corpus="$here/build-fuzz/corpus/$target"
      mkdir -p "$corpus"
      cp -n "$here/tests/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
      "$here/build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" \
        -print_final_stats=1 -rss_limit_mb=2048 "$corpus" 2>"$here/build-fuzz/$target.log" ||
        { tail -n 40 "$here/build-fuzz/$target.log" >&2; exit 1; }
      runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$here/build-fuzz/$target.log" |
             grep -o '[0-9]*$')
      echo "fuzz $target: $runs executions in ${seconds} s, no crash"
    done
    ;;
  package)
    install_missing "${package_tools[@]}"
    make_package
    ;;
  test-package)
    install_missing "${package_tools[@]}"
    test_package
    ;;
  *)
    echo "usage: $0 play|test|test-sanitize|test-clang|bench|fuzz|package|test-package" >&2
    exit 2
    ;;
esac
