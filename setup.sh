#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what is missing, build, start the game
#   ./setup.sh test                      install what is missing, build, run every test
#   ./setup.sh test-sanitize             the same tests built with ASan + UBSan
#   ./setup.sh bench                     build and run the benchmarks
#   ./setup.sh fuzz [SECONDS]            the libFuzzer targets side by side, each for SECONDS (15)
#   ./setup.sh fuzz --runs COUNT         the same, each for COUNT executions
#   ./setup.sh soak [RACES] [KILLS]      long trials under the sanitizers (1000 and 1000)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# e2fsprogs: the scenario of an I/O error under a score file builds a small disk image.
packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libgtest-dev libgmock-dev
          libbenchmark-dev unifont xvfb xauth xdotool clang libclang-rt-14-dev e2fsprogs)

install_missing() {
  local missing=()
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
    # fuzz SECONDS: each target for that long; fuzz --runs COUNT: each for that many
    # executions. The four run side by side, each on a core of its own.
    limit=(-max_total_time="${1:-15}")
    if [ "${1:-}" = --runs ]; then
      limit=(-runs="${2:?fuzz --runs COUNT}")
    fi
    fuzz_one() {
      local target=$1 corpus="$here/build-fuzz/corpus/$1" log="$here/build-fuzz/$1.log"
      mkdir -p "$corpus"
      cp -n "$here/tests/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
      "$here/build-fuzz/tests/fuzz/fuzz_$target" "${limit[@]}" -print_final_stats=1 \
        -rss_limit_mb=2048 "$corpus" 2>"$log" &
      local status=0
      wait $! || status=$?
      local runs rate
      runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
      rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
      if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "fuzz $target: a crash after ${runs:-?} executions (status $status); see $log" >&2
        return 1
      fi
      echo "fuzz $target: $runs executions, $rate a second, no crash"
    }
    pids=()
    for target in image_load course_map course_index score_file; do
      fuzz_one "$target" &
      pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    exit "$failed"
    ;;
  soak)
    # soak [RACES] [KILLS]: the long trials, under ASan, UBSan and LeakSanitizer: random races
    # over every course and random maps (half on each of two seeds), and kills of the binary
    # while it writes score files. Not in CI, which runs the short ones with the tests.
    install_missing
    build "$here/build-sanitize" -DTALMORIX_SANITIZE=ON -DTALMORIX_BENCH=OFF
    races=${1:-1000}
    kills=${2:-1000}
    logs="$here/build-sanitize/soak"
    mkdir -p "$logs"
    soak_part() {  # NAME FILTER: one part in a process of its own, its figures and its verdict
      local status=0
      TALMORIX_SOAK_RACES=$races TALMORIX_SOAK_KILLS=$kills ASAN_OPTIONS=detect_leaks=1 \
        UBSAN_OPTIONS=print_stacktrace=1 "$here/build-sanitize/tests/scenarios/test_scenarios" \
        --gtest_filter="$2" >"$logs/$1.log" 2>&1 || status=$?
      grep -E '^(soak seed|kill trials)' "$logs/$1.log" || true
      local leaks crashes
      leaks=$(grep -c 'ERROR: LeakSanitizer' "$logs/$1.log" || true)
      crashes=$(grep -cE 'ERROR: AddressSanitizer|runtime error:|deadly signal' "$logs/$1.log" || true)
      echo "soak $1: status $status, crashes $crashes, leaks $leaks (log $logs/$1.log)"
      [ "$status" -eq 0 ]
    }
    soak_part races-1 'Soak/SoakTest.*/seed_20261224' & first=$!
    soak_part races-2 'Soak/SoakTest.*/seed_7' & second=$!
    soak_part kills 'CrashSafety.*' & third=$!
    failed=0
    for pid in $first $second $third; do wait "$pid" || failed=1; done
    exit "$failed"
    ;;
  *)
    echo "usage: $0 play|test|test-sanitize|bench|fuzz|soak" >&2
    exit 2
    ;;
esac
