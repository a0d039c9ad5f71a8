#!/usr/bin/env bash
# One whole run of the real program, headless, from tests/scenarios/NAME.script, checked
# against tests/scenarios/golden/NAME/.
#
#   run_scenario.sh TALMORIX DATA_DIR SCENARIO_DIR NAME
#
# TALMORIX is the built binary, DATA_DIR where the build put the game's data files. The run
# gets a fresh game directory holding those files and whatever tests/scenarios/data/NAME/
# brings. Lines of the script that begin with "#@" tell the runner what to do (the host
# reads them as comments):
#
#   #@ status N          the exit status expected (0 when not given)
#   #@ args WORDS...     more command-line words for talmorix (host options, the game's n)
#   #@ remove FILES...   take these files out of the game directory before the run
#   #@ unreadable FILES  make these files of the game directory unreadable to the program
#   #@ compare SHOTS...  compare SHOT.png and SHOT.tvram with the golden files
#   #@ file FILES...     compare these files of the game directory after the run
#   #@ absent FILES...   these files must not be in the game directory after the run
#   #@ replay            record the run (--record), play the recording back in a fresh game
#                        directory, and demand the same status, output, shots and recording,
#                        none of the run's files written there, and a recording that
#                        `talmorix --verify` verifies
#
# Standard output is always compared with golden/NAME/stdout.txt, and standard error with
# golden/NAME/stderr.txt when that file exists (the game directory named GAME there). A file that differs is left beside its
# golden one as BASE.actual.EXT and the run fails. With UPDATE_GOLDEN=1 the golden files are
# written from the run instead (the status is still checked).
set -uo pipefail
# Score files go into the game directory, whatever the caller's environment says.
unset TALMORIX_SCORES

if [ $# -ne 4 ]; then
  echo "usage: $0 TALMORIX DATA_DIR SCENARIO_DIR NAME" >&2
  exit 2
fi
talmorix=$1
data_dir=$2
scenario_dir=$3
name=$4
script="$scenario_dir/$name.script"
golden="$scenario_dir/golden/$name"
test_courses="$scenario_dir/../data/courses"
update=${UPDATE_GOLDEN:-0}

[ -f "$script" ] || { echo "no script $script" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/talmorix-scenario-$name.XXXXXX")
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT

expected_status=0
extra_args=()
removals=()
unreadable=()
shots=()
files=()
absent=()
replay=0
while IFS= read -r line; do
  line=${line%$'\r'}
  [[ $line == "#@"* ]] || continue
  read -r -a words <<<"${line#\#@}"
  [ ${#words[@]} -gt 0 ] || continue
  directive=${words[0]}
  values=("${words[@]:1}")
  case "$directive" in
    status) expected_status=${values[0]} ;;
    args) extra_args+=("${values[@]}") ;;
    remove) removals+=("${values[@]}") ;;
    unreadable) unreadable+=("${values[@]}") ;;
    compare) shots+=("${values[@]}") ;;
    file) files+=("${values[@]}") ;;
    absent) absent+=("${values[@]}") ;;
    replay) replay=1 ;;
    *) echo "$script: unknown directive '#@ $directive'" >&2; exit 2 ;;
  esac
done <"$script"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh game directory: the built font and character images, the tests' own courses
# (tests/data/courses: races there reach their goal with the mouse held still, where the
# shipped courses must be steered), then what the scenario brings.
make_game_directory() {
  local dir=$1
  mkdir -p "$dir"
  local f
  for f in "$data_dir"/TALMORIX.FNT "$data_dir"/TALMORIX.C64 "$test_courses"/TALMORIX.PRF \
           "$test_courses"/*.MAP; do
    [ -f "$f" ] && cp "$f" "$dir"/
  done
  if [ -d "$scenario_dir/data/$name" ]; then
    cp -R "$scenario_dir/data/$name"/. "$dir"/
  fi
  for f in "${removals[@]}"; do
    rm -rf "${dir:?}/$f"
  done
  mkdir -p "$dir/../shots"
  if [ ${#as_user[@]} -gt 0 ]; then
    chmod -R a+rwX "$work"
  fi
  for f in "${unreadable[@]}"; do
    chmod 000 "$dir/$f"
  done
}

# run DIR SCRIPT [more talmorix words...]: the status is left in $status.
run() {
  local dir=$1 run_script=$2
  shift 2
  "${as_user[@]}" "$talmorix" --headless --data "$dir/game" --script "$run_script" --shots "$dir/shots" \
    --date 2026-12-24 "${extra_args[@]}" "$@" >"$dir/stdout.txt" 2>"$dir/stderr.txt"
  status=$?
  # The host names files by their place, which differs from run to run.
  sed -i "s|$dir/game/|GAME/|g" "$dir/stderr.txt"
}

# check ACTUAL GOLDEN: byte for byte, or written as the golden file when updating.
check() {
  local actual=$1 expected=$2
  local base=${expected%.*} ext=${expected##*.}
  [ "$base" = "$expected" ] && ext="" || ext=".$ext"
  local leftover="$base.actual$ext"
  if [ ! -e "$actual" ]; then
    fail "$name: $(basename "$expected") was not made"
    return
  fi
  if [ "$update" = 1 ]; then
    mkdir -p "$(dirname "$expected")"
    cp "$actual" "$expected"
    chmod 644 "$expected"
    rm -f "$leftover"
    return
  fi
  if [ ! -e "$expected" ]; then
    cp "$actual" "$leftover" && chmod 644 "$leftover"
    fail "$name: no golden $(basename "$expected") (the run's is $leftover; UPDATE_GOLDEN=1 makes it)"
  elif cmp -s "$actual" "$expected"; then
    rm -f "$leftover"
  else
    cp "$actual" "$leftover" && chmod 644 "$leftover"
    fail "$name: $(basename "$expected") differs (the run's is $leftover)"
  fi
}

# The superuser reads every file whatever its mode, so a scenario with unreadable files runs
# the program as the unprivileged user "nobody", in a work directory open to it.
as_user=()
if [ ${#unreadable[@]} -gt 0 ] && [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if ! "${as_user[@]}" true 2>/dev/null; then
    echo "SKIP: $name: no unprivileged user to run as (setpriv to uid 65534 failed)" >&2
    exit 77
  fi
  # The checkout and the build may lie where that user cannot reach (a home of mode 0700):
  # what it reads comes from a work directory it can reach, under /tmp if not under $TMPDIR.
  chmod a+rx "$work"
  if ! "${as_user[@]}" test -x "$work"; then
    rm -rf "$work"
    work=$(mktemp -d "/tmp/talmorix-scenario-$name.XXXXXX")
    chmod a+rx "$work"
  fi
  cp "$talmorix" "$work/talmorix"
  talmorix="$work/talmorix"
  cp "$script" "$work/$name.script"
  script="$work/$name.script"
fi

first="$work/first"
make_game_directory "$first/game"
record_args=()
[ $replay = 1 ] && record_args=(--record "$work/recording.script")
run "$first" "$script" "${record_args[@]}"

if [ "$status" != "$expected_status" ]; then
  fail "$name: exit status $status, expected $expected_status"
  sed 's/^/  stderr: /' "$first/stderr.txt" | head -n 20 >&2
fi
check "$first/stdout.txt" "$golden/stdout.txt"
if [ -e "$golden/stderr.txt" ]; then
  check "$first/stderr.txt" "$golden/stderr.txt"
fi
for shot in "${shots[@]}"; do
  check "$first/shots/$shot.png" "$golden/$shot.png"
  check "$first/shots/$shot.tvram" "$golden/$shot.tvram"
done
for f in "${files[@]}"; do
  check "$first/game/$f" "$golden/$f"
done
for f in "${absent[@]}"; do
  [ -e "$first/game/$f" ] && fail "$name: $f is there after the run"
done

if [ $replay = 1 ]; then
  # The recording, played back where the first run started from, must come to the same end
  # and, recorded again, give the same recording.
  second="$work/second"
  make_game_directory "$second/game"
  first_status=$status
  run "$second" "$work/recording.script" --record "$work/again.script"
  [ "$status" = "$first_status" ] || fail "$name: the replay ended with $status, the run with $first_status"
  cmp -s "$first/stdout.txt" "$second/stdout.txt" || fail "$name: the replay's output differs"
  # A recording replays on a drive of its own: the files the run wrote stay out of the game
  # directory, and the verifier, replaying it again, finds every race as the run claimed.
  for f in "${files[@]}"; do
    [ -e "$second/game/$f" ] && fail "$name: the replay wrote $f into the game directory"
  done
  "$talmorix" --verify --data "$second/game" "$work/recording.script" >"$work/verify.txt" 2>&1 ||
    fail "$name: the recording does not verify: $(cat "$work/verify.txt")"
  grep -q ' verified$' "$work/verify.txt" || fail "$name: the verifier names no race"
  for shot in "${shots[@]}"; do
    for ext in png tvram; do
      cmp -s "$first/shots/$shot.$ext" "$second/shots/$shot.$ext" ||
        fail "$name: the replay's $shot.$ext differs"
    done
  done
  cmp -s "$work/recording.script" "$work/again.script" ||
    fail "$name: the replay's recording differs from the run's"
  grep -qv '^#' "$work/recording.script" || fail "$name: the recording holds no command"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
[ "$update" = 1 ] && echo "$name: golden files written to $golden"
exit 0
