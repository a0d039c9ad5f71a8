#!/usr/bin/env bash
# ./setup.sh format [BASE]: clang-format applied to the lines changed since BASE, and to the
# changed files of .style-clean whole.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
. "$here/scripts/style.sh"
cd "$here"

read -r base how < <(style_base "${1:-}") && [ -n "$base" ] || exit 2
style_files "$base"
# --force: the work tree's own changes are what gets formatted, so nothing of them is lost.
git clang-format-14 --binary clang-format-14 --force --extensions cpp,h "$base"
for f in "${held[@]}"; do  # a file held clean whole is formatted whole
  clang-format-14 -i "$f"
  echo "formatted whole: $f"
done
