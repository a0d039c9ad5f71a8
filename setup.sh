#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what is missing, build, start the game
#   ./setup.sh test                      install what is missing, build, run every test
#   ./setup.sh test-sanitize             the same tests built with ASan + UBSan
#   ./setup.sh bench                     build and run the benchmarks
#   ./setup.sh fuzz [SECONDS]            the libFuzzer targets, each for SECONDS (15)
#   ./setup.sh web                       the page: a static site in build-web/ (emscripten)
#   ./setup.sh test-web                  the page's tests in the installed Chromium
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libgtest-dev libgmock-dev
          libbenchmark-dev unifont xvfb xauth clang libclang-rt-14-dev)

install_missing() {  # [more packages]
  local missing=()
  packages+=("$@")
  for p in "${packages[@]}"; do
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

build() {  # build DIR [cmake options]
  local dir=$1
  shift
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The page: the game's data files from a native build, the module from Debian's emscripten,
# whose tools need NODE_PATH to find their own modules when node comes from elsewhere. Its
# libraries come ready-built with it (a frozen cache): nothing is downloaded.
build_web() {
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$here/build" -j "$jobs" --target game_data talmorix
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S "$here" -B "$here/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DTALMORIX_DATA_DIR="$here/build" >/dev/null
  cmake --build "$here/build-web" -j "$jobs"
}

command=${1:-play}
[ $# -gt 0 ] && shift
case "$command" in
  play)
    install_missing
    build "$here/build"
    exec "$here/build/talmorix" "$@"
    ;;
  test)
    install_missing
    build "$here/build"
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure
    ;;
  test-sanitize)
    install_missing
    build "$here/build-sanitize" -DTALMORIX_SANITIZE=ON -DTALMORIX_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$here/build-sanitize" -j "$jobs" --output-on-failure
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
    build "$here/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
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
  web)
    install_missing emscripten
    build_web
    echo "The site is in $here/build-web; serve it with"
    echo "  (cd build-web && python3 -m http.server 8000)"
    echo "and open http://localhost:8000/ in a browser."
    ;;
  test-web)
    install_missing emscripten chromium
    build_web
    command -v npm >/dev/null || { echo "npm is missing: install Node.js with npm" >&2; exit 1; }
    # The test driver (puppeteer-core) from the lock file; it drives the installed Chromium
    # and never downloads a browser.
    (cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    (cd "$here/tests/web" && TALMORIX_SITE="$here/build-web" TALMORIX_NATIVE="$here/build/talmorix" \
      node --test)
    ;;
  *)
    echo "usage: $0 play|test|test-sanitize|bench|fuzz|web|test-web" >&2
    exit 2
    ;;
esac
