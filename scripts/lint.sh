#!/usr/bin/env bash
# ./setup.sh lint [BASE]: clang-format and clang-tidy on the lines changed since BASE (the
# work tree's own changes included), and on the files listed in .style-clean whole:
# clang-format on every one of them each time, clang-tidy on those that changed.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
. "$here/scripts/style.sh"
cd "$here"

read -r base how < <(style_base "${1:-}") && [ -n "$base" ] || exit 2
style_files "$base"
echo "lint: ${#changed[@]} C++ files changed since ${base:0:12} $how;" \
  "${#clean[@]} held clean whole"
report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT
problems=0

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

# clang-tidy, through clang-tidy-diff: each changed file compiled as the build compiles it (a
# header as a source file of its folder is), a finding counting on a changed line. A file held
# whole comes as a diff that adds every line of it.
if [ ${#changed[@]} -gt 0 ]; then
  database="$here/build/compile_commands.json"
  if [ ! -f "$database" ]; then
    echo "lint: building, for the compilation database clang-tidy reads"
    build default >/dev/null
  fi
  for f in "${changed[@]}"; do
    if [[ $f == *.cpp ]] && ! grep -qF "\"file\": \"$here/$f\"" "$database"; then
      # A source file the build has not met yet: configured again, the build finds it.
      cmake -S "$here" -B "$here/build" >/dev/null
      break
    fi
  done
  {
    [ ${#loose[@]} -eq 0 ] || git diff -U0 --no-color --diff-filter=d "$base" -- "${loose[@]}"
    for f in "${held[@]}"; do git diff --no-index -U0 --no-color /dev/null "$f" || true; done
  } >"$report/diff"
  # The build's flags are GCC's; clang-tidy passes over the ones only GCC knows.
  clang-tidy-diff-14.py -p1 -path "$here/build" -quiet -j "$jobs" \
    -clang-tidy-binary clang-tidy-14 -extra-arg=-Wno-unknown-warning-option \
    <"$report/diff" >"$report/tidy" 2>&1
  # Each finding once, with the paths of the source tree.
  sed -e "s|^$here/build[^/]*/include/[^/]*/|src/|" -e "s|^$here/||" "$report/tidy" |
    awk 'function flush() {
           if (key != "" && !(key in seen)) { seen[key] = 1; printf "%s", block }
           block = ""; key = ""
         }
         /^[0-9]+ (warning|error)s?( and [0-9]+ (warning|error)s?)? generated\.$/ { next }
         /^No relevant changes found\.$/ { next }
         /^[^ ]+:[0-9]+:[0-9]+: (warning|error):/ || /^Error while processing/ {
           flush(); key = $0
         }
         key != "" && NF { block = block $0 "\n" }
         END { flush() }' >"$report/tidy-findings"
  if [ -s "$report/tidy-findings" ]; then
    echo "clang-tidy: findings on the changed lines (.clang-tidy says what each check is for):"
    cat "$report/tidy-findings"
    problems=$((problems + 1))
  fi
fi

if [ $problems -gt 0 ]; then
  echo "lint: not in the house style (above); ./setup.sh format mends the layout, the" \
    "clang-tidy findings are mended by hand" >&2
  exit 1
fi
echo "lint: in the house style"
