#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what is missing, build, start the game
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
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# e2fsprogs: the scenario of an I/O error under a score file builds a small disk image.
# libxtst-dev: the window's latency benchmark moves the X server's pointer through XTest.
packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libx11-dev libxtst-dev
          libgtest-dev libgmock-dev libbenchmark-dev unifont xvfb xauth xdotool clang
          libclang-rt-14-dev clang-format-14 clang-tidy-14 e2fsprogs)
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
  appstreamcli validate --no-net "$here"/build-package/packaging/*.metainfo.xml
  rm -f "$here"/build-package/talmorix_*.deb
  (cd "$here/build-package" && cpack -G DEB >/dev/null)
  deb=$(ls "$here"/build-package/talmorix_*.deb)
  # The menu entry as the package installs it, its Exec the installed path.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/talmorix.desktop \
    >"$here/build-package/talmorix.desktop"
  desktop-file-validate "$here/build-package/talmorix.desktop"
  grep -qx 'Exec=/usr/games/talmorix' "$here/build-package/talmorix.desktop" ||
    { echo "the package's menu entry does not start /usr/games/talmorix" >&2; exit 1; }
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

# The page: the game's data files from a native build, the module from Debian's emscripten,
# whose tools need NODE_PATH to find their own modules when node comes from elsewhere. Its
# libraries come ready-built with it (a frozen cache): nothing is downloaded. The options
# given go to both builds.
build_web() {  # build_web [cmake options]
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$here/build" -j "$jobs" --target game_data talmorix
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S "$here" -B "$here/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DTALMORIX_DATA_DIR="$here/build" "$@" >/dev/null
  cmake --build "$here/build-web" -j "$jobs"
}

# ---- the house style: .clang-format and .clang-tidy ---------------------------------------
# Both tools hold what changed since a base commit (the work tree's own changes included) to
# the house style, and the files listed in .style-clean to it whole.

# The base: the commit given; else the merge-base with origin/main when there is one; else the
# commit that .style-base holds (its first word outside comments); else HEAD~1.
style_base() {  # [COMMIT] -> "HASH (how it was chosen)"
  local commit
  if [ -n "${1:-}" ]; then
    commit=$(git rev-parse -q --verify "$1^{commit}") ||
      { echo "lint: '$1' is not a commit" >&2; return 2; }
    echo "$commit (given)"
    return
  fi
  if git rev-parse -q --verify origin/main >/dev/null && commit=$(git merge-base HEAD origin/main)
  then
    echo "$commit (the merge-base with origin/main)"
    return
  fi
  if [ -f .style-base ]; then
    commit=$(grep -v '^#' .style-base | awk 'NF { print $1; exit }')
    if commit=$(git rev-parse -q --verify "$commit^{commit}") &&
       commit=$(git merge-base HEAD "$commit"); then
      echo "$commit (.style-base)"
      return
    fi
    echo "lint: .style-base holds no commit of this history; taking HEAD~1" >&2
  fi
  if commit=$(git rev-parse -q --verify 'HEAD~1^{commit}'); then
    echo "$commit (HEAD~1)"
  else  # a history of one commit: all of it is new
    echo "$(git hash-object -t tree /dev/null) (the empty tree)"
  fi
}

# Sets `changed` (the C++ files changed since BASE), `held` (those of them listed in
# .style-clean), `loose` (the others) and `clean` (every listed file that exists).
style_files() {  # BASE
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
  clean=() held=() loose=()
  local f
  local -A listed=()
  if [ -f .style-clean ]; then
    while read -r f; do
      case "$f" in '' | '#'*) continue ;; esac
      if [ -f "$f" ]; then
        clean+=("$f")
        listed[$f]=1
      else
        echo "lint: $f is listed in .style-clean but is gone" >&2
      fi
    done <.style-clean
  fi
  for f in "${changed[@]}"; do
    if [ -n "${listed[$f]:-}" ]; then held+=("$f"); else loose+=("$f"); fi
  done
}

# clang-tidy's line filter (JSON): the files held clean whole, the other changed ones with the
# ranges of their new lines. A finding counts when its path ends in a name; a header of src/
# is reached as BUILD/include/LIBRARY/race/race.h as well, so names start below src/.
tidy_line_filter() {  # BASE
  { printf 'whole %s\n' "${held[@]}"
    [ ${#loose[@]} -eq 0 ] ||
      git diff -U0 --no-color --diff-filter=d "$1" -- "${loose[@]}" |
        awk '/^\+\+\+ b\// { file = substr($0, 7) }
             /^@@ / { split($3, r, ","); n = r[2] == "" ? 1 : r[2]; first = substr(r[1], 2)
                      if (n > 0) print "lines", file, first, first + n - 1 }'
  } | awk 'function name(f) { sub(/^src\//, "", f); return "/" f }
           NF < 2 { next }
           !($2 in ranges) { order[++count] = $2; ranges[$2] = "" }
           $1 == "whole" { whole[$2] = 1 }
           $1 == "lines" { ranges[$2] = ranges[$2] (ranges[$2] == "" ? "" : ",") "[" $3 "," $4 "]" }
           END { for (i = 1; i <= count; ++i) {
                   f = order[i]
                   entry = "{\"name\":\"" name(f) "\""
                   if (!(f in whole)) entry = entry ",\"lines\":[" ranges[f] "]"
                   out = out (i > 1 ? "," : "") entry "}" }
                 if (count > 0) print "[" out "]" }'
}

# The source files of the build, as paths in the source tree.
built_sources() {  # COMPILE_COMMANDS_JSON
  grep -o '"file": "[^"]*"' "$1" | sed -e 's/^"file": "//' -e 's/"$//' -e "s|^$here/||"
}

# The translation units of the build that the changed files are checked through: a source
# file itself; a header through its own source file, else the first unit that includes it.
tidy_units() {  # FILE_OF_BUILT_SOURCES
  local built=$1 f suffix unit
  for f in "${changed[@]}"; do
    unit=
    if [[ $f == *.cpp ]]; then
      grep -qxF "$f" "$built" && unit=$f
    elif grep -qxF "${f%.h}.cpp" "$built"; then
      unit=${f%.h}.cpp
    else
      suffix=$f
      while [ -z "$unit" ]; do
        unit=$(xargs grep -lF "#include \"$suffix\"" <"$built" | head -n 1) || true
        [ "$suffix" != "${suffix#*/}" ] || break
        suffix=${suffix#*/}
      done
    fi
    [ -n "$unit" ] && echo "$unit" || echo "lint: $f is not in the build; not tidied" >&2
  done | sort -u
}

lint() {  # [BASE]
  local base how report problems=0
  read -r base how < <(style_base "${1:-}") && [ -n "$base" ] || exit 2
  local changed clean held loose
  style_files "$base"
  echo "lint: ${#changed[@]} C++ files changed since ${base:0:12} $how;" \
    "${#clean[@]} held clean whole"
  report=$(mktemp -d)
  trap "rm -rf '$report'" EXIT

  # clang-format: the changed lines of the files not held whole, then the files held whole.
  if [ ${#loose[@]} -gt 0 ]; then
    # Its exit status says nothing of the diff (version 14), only whether it could run.
    if ! git clang-format-14 --binary clang-format-14 --diff --extensions cpp,h "$base" -- \
      "${loose[@]}" >"$report/format-lines" 2>&1; then
      cat "$report/format-lines" >&2
      echo "lint: git clang-format-14 failed" >&2
      exit 2
    fi
    if grep -q '^diff --git' "$report/format-lines"; then
      echo "clang-format: changed lines out of the house style (- as written, + as they should be):"
      cat "$report/format-lines"
      problems=$((problems + 1))
    fi
  fi
  if [ ${#clean[@]} -gt 0 ]; then
    mkdir "$report/whole"
    printf '%s\n' "${clean[@]}" | xargs -P "$jobs" -n 8 sh -c 'out=$1; shift
      for f; do
        clang-format-14 "$f" | diff -u --label "a/$f" --label "b/$f" "$f" - \
          >"$out/$(echo "$f" | tr / _)" || true
      done' _ "$report/whole"
    if [ -n "$(find "$report/whole" -type f -size +0 -print -quit)" ]; then
      echo "clang-format: files of .style-clean out of the house style (- as written, + as wanted):"
      cat "$report/whole"/*
      problems=$((problems + 1))
    fi
  fi

  # clang-tidy: the changed files, compiled as the build compiles them; a finding counts on a
  # changed line, or anywhere in a file held whole.
  if [ ${#changed[@]} -gt 0 ]; then
    local database="$here/build/compile_commands.json" units f
    if [ ! -f "$database" ]; then
      echo "lint: building, for the compilation database clang-tidy reads"
      build "$here/build" >/dev/null
    fi
    built_sources "$database" >"$report/built"
    for f in "${changed[@]}"; do
      if [[ $f == *.cpp ]] && ! grep -qxF "$f" "$report/built"; then
        # A source file the build has not met yet: configured again, the build finds it.
        cmake -S "$here" -B "$here/build" >/dev/null
        built_sources "$database" >"$report/built"
        break
      fi
    done
    mapfile -t units < <(tidy_units "$report/built")
    tidy_line_filter "$base" >"$report/filter"
    if [ ${#units[@]} -gt 0 ] && [ -s "$report/filter" ]; then
      mkdir "$report/tidy"
      # The build's flags are GCC's; clang-tidy passes over the ones only GCC knows.
      printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} sh -c '
        clang-tidy-14 -p "$1" --quiet --line-filter="$(cat "$2")" \
          --extra-arg=-Wno-unknown-warning-option "$3" \
          >"$4/$(echo "$3" | tr / _)" 2>&1 || true' _ "$here/build" "$report/filter" {} \
        "$report/tidy"
      # Each finding once (a header's can come through two units), with the paths of the
      # source tree.
      cat "$report/tidy"/* |
        sed -e "s|^$here/build[^/]*/include/[^/]*/|src/|" -e "s|^$here/||" |
        awk 'function flush() {
               if (key != "" && !(key in seen)) { seen[key] = 1; printf "%s", block }
               block = ""; key = ""
             }
             /^[0-9]+ (warning|error)s?( and [0-9]+ (warning|error)s?)? generated\.$/ { next }
             /^[^ ]+:[0-9]+:[0-9]+: (warning|error):/ || /^Error while processing/ {
               flush(); key = $0
             }
             key != "" { block = block $0 "\n" }
             END { flush() }' >"$report/tidy-findings"
      if [ -s "$report/tidy-findings" ]; then
        echo "clang-tidy: findings on the changed lines (.clang-tidy says what each check is for):"
        cat "$report/tidy-findings"
        problems=$((problems + 1))
      fi
    fi
  fi

  if [ $problems -gt 0 ]; then
    echo "lint: not in the house style (above); ./setup.sh format mends the layout, the" \
      "clang-tidy findings are mended by hand" >&2
    return 1
  fi
  echo "lint: in the house style"
}

format() {  # [BASE]
  local base how f
  read -r base how < <(style_base "${1:-}") && [ -n "$base" ] || exit 2
  local changed clean held loose
  style_files "$base"
  # --force: the work tree's own changes are what gets formatted, so nothing of them is lost.
  git clang-format-14 --binary clang-format-14 --force --extensions cpp,h "$base"
  for f in "${held[@]}"; do  # a file held clean whole is formatted whole
    clang-format-14 -i "$f"
    echo "formatted whole: $f"
  done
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
    # -O1 and line tables only: a third less compile time than -O2 -g, the same reports with
    # their file and line; the asserts stay on.
    build "$here/build-sanitize" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTALMORIX_SANITIZE=ON \
      -DTALMORIX_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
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
      [ -x "$b" ] || continue
      if [[ $b == */bench_window_latency_bench ]]; then
        # It clicks and moves the pointer of its display: always a virtual one of its own.
        if command -v xvfb-run >/dev/null; then
          (cd "$here/build-bench" && xvfb-run -a "$b")
        else
          echo "bench_window_latency_bench skipped: it needs Xvfb (Debian package xvfb)" >&2
        fi
        continue
      fi
      (cd "$here/build-bench" && "${display[@]}" "$b")
    done
    ;;
  fuzz)
    install_missing
    build "$here/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ \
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
  package)
    install_missing "${package_tools[@]}"
    make_package
    ;;
  test-package)
    install_missing "${package_tools[@]}"
    test_package
    ;;
  web)
    install_missing emscripten
    build_web
    echo "The site is in $here/build-web/site; serve it with"
    echo "  (cd build-web/site && python3 -m http.server 8000)"
    echo "and open http://localhost:8000/ in a browser."
    ;;
  test-web)
    install_missing emscripten chromium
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
  lint)
    install_missing
    cd "$here"
    lint "$@"
    ;;
  format)
    install_missing
    cd "$here"
    format "$@"
    ;;
  *)
    echo "usage: $0 play|test|test-sanitize|test-clang|bench|fuzz|soak|package|test-package|web|test-web|lint|format" >&2
    exit 2
    ;;
esac
