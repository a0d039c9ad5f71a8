#!/usr/bin/env bash
# Set-up for a Debian 12 machine.
#   ./setup.sh play [talmorix options]   install what is missing, build, start the game
#   ./setup.sh test                      install what is missing, build, run every test
#   ./setup.sh test-sanitize             the same tests built with ASan + UBSan
#   ./setup.sh bench                     build and run the benchmarks
#   ./setup.sh fuzz [SECONDS]            the libFuzzer targets, each for SECONDS (15)
#   ./setup.sh lint [BASE]               clang-format and clang-tidy on what changed since BASE
#   ./setup.sh format [BASE]             clang-format applied to the lines changed since BASE
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev libgtest-dev libgmock-dev
          libbenchmark-dev unifont xvfb xauth xdotool clang libclang-rt-14-dev clang-format-14
          clang-tidy-14)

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
      printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} sh -c '
        clang-tidy-14 -p "$1" --quiet --line-filter="$(cat "$2")" "$3" \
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
    echo "usage: $0 play|test|test-sanitize|bench|fuzz|lint|format" >&2
    exit 2
    ;;
esac
