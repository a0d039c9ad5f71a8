#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what the game needs, build it, start it
#   ./setup.sh test                      install what is missing, build, run every test
#   ./setup.sh test-sanitize             the same tests built with ASan + UBSan
#   ./setup.sh test-clang                the same tests built by clang, optimised (Release)
#   ./setup.sh bench                     build and run the benchmarks
#   ./setup.sh fuzz [SECONDS]            the libFuzzer targets side by side, each for SECONDS (15)
#   ./setup.sh fuzz --runs COUNT         the same, each for COUNT executions
#   ./setup.sh soak [RACES] [KILLS]      long trials under the sanitizers (1000 and 1000)
#   ./setup.sh package                   the Debian package, build-package/talmorix_*.deb
#   ./setup.sh test-package              the package installed, played, verified and purged
#   ./setup.sh web                       the page: a static site in build-web/site/ (emscripten)
#   ./setup.sh test-web                  the page's tests in the installed Chromium
#   ./setup.sh lint [BASE]               clang-format and clang-tidy on what changed since BASE
#   ./setup.sh format [BASE]             clang-format applied to the lines changed since BASE
# The builds are the presets of CMakePresets.json; the longer commands are scripts/*.sh.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"

# What building and running the game needs (unifont: the font its data files are packed from).
game_packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libx11-dev libxext-dev libx11-xcb-dev libxcb-shm0-dev unifont)
# What the tests, benchmarks, checking builds and the lint need besides. e2fsprogs: the
# scenario of an I/O error under a score file builds a small disk image. libxtst-dev: the
# window's latency benchmark moves the X server's pointer through XTest. ccache: a build that
# compiles what an earlier one compiled copies it instead.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev xvfb xauth xdotool clang
               libclang-rt-14-dev clang-format-14 clang-tidy-14 e2fsprogs ccache)
# For the package only: dpkg-shlibdeps and dpkg-buildflags, file (which CPack asks which
# files are programs), the checkers of the desktop files and of the package, and man.
package_tools=(dpkg-dev file desktop-file-utils appstream lintian man-db)

install_missing() {  # install_missing PACKAGE...
  local missing=() p
  for p in "$@"; do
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

# Builds PRESET with warnings as errors and runs its tests; `ctest` with no tests (GoogleTest
# missing) is a failure.
test_preset() {  # PRESET [cmake options]
  build "$@" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  (cd "$here" && ctest --preset "$1" -j "$jobs" --no-tests=error)
}

# The page: the game's data files from a native build, the module from Debian's emscripten,
# whose tools need NODE_PATH to find their own modules when node comes from elsewhere. Its
# libraries come ready-built with it (a frozen cache): nothing is downloaded. The options
# given go to both builds; the native one builds only what the page takes from it.
build_web() {  # build_web [cmake options]
  configure default "$@"
  cmake --build "$here/build" -j "$jobs" --target game_data talmorix
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  (cd "$here" && emcmake cmake --preset web -DCMAKE_CXX_COMPILER_LAUNCHER= "$@" >/dev/null)
  cmake --build "$here/build-web" -j "$jobs"
}

command=${1:-play}
[ $# -gt 0 ] && shift
case "$command" in
  play)
    install_missing "${game_packages[@]}"
    configure default
    cmake --build "$here/build" -j "$jobs" --target talmorix game_data
    # The score files of this copy live where an installed copy's do, in the player's data
    # directory, not in build/: a clean rebuild keeps them.
    if [ -z "${TALMORIX_SCORES:-}" ]; then
      data_home=${XDG_DATA_HOME:-}
      [[ $data_home == /* ]] || data_home=${HOME:+$HOME/.local/share}
      [ -n "$data_home" ] && export TALMORIX_SCORES="$data_home/talmorix"
    fi
    exec "$here/build/talmorix" "$@"
    ;;
  test | test-sanitize | test-clang)
    install_missing "${game_packages[@]}" "${test_packages[@]}"
    preset=${command#test-}
    test_preset "${preset/#test/default}"
    ;;
  bench | fuzz | soak | lint | format)
    install_missing "${game_packages[@]}" "${test_packages[@]}"
    exec "$here/scripts/$command.sh" "$@"
    ;;
  package)
    install_missing "${game_packages[@]}" "${package_tools[@]}"
    exec "$here/scripts/package.sh"
    ;;
  test-package)
    install_missing "${game_packages[@]}" "${test_packages[@]}" "${package_tools[@]}"
    exec "$here/scripts/test-package.sh"
    ;;
  web)
    install_missing "${game_packages[@]}" emscripten
    build_web
    echo "The site is in $here/build-web/site; serve it with"
    echo "  (cd build-web/site && python3 -m http.server 8000)"
    echo "and open http://localhost:8000/ in a browser."
    ;;
  test-web)
    install_missing "${game_packages[@]}" emscripten chromium
    build_web -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    command -v npm >/dev/null || { echo "npm is missing: install Node.js with npm" >&2; exit 1; }
    # The test driver (puppeteer-core) as the lock file has it, installed once and again only
    # when the lock file changes; it drives the installed Chromium and never downloads one.
    if ! cmp -s "$here/tests/web/package-lock.json" "$here/tests/web/node_modules/.talmorix-lock"; then
      (cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
        cp package-lock.json node_modules/.talmorix-lock)
    fi
    (cd "$here/tests/web" && TALMORIX_SITE="$here/build-web/site" TALMORIX_NATIVE="$here/build/talmorix" \
      node --test)
    ;;
  *)
    echo "usage: $0 play|test|test-sanitize|test-clang|bench|fuzz|soak|package|test-package|web|test-web|lint|format" >&2
    exit 2
    ;;
esac
