# What lint.sh and format.sh share: the base commit and the files they hold to the house
# style (.clang-format, .clang-tidy): what changed since the base (the work tree's own changes
# included), and the files listed in .style-clean whole. Sourced, not run.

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
