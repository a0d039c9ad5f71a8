#!/usr/bin/env bash
# ./setup.sh soak [RACES] [KILLS]: the long trials, under ASan, UBSan and LeakSanitizer:
# random races over every course and random maps (half on each of two seeds), and kills of
# the binary while it writes score files (1000 and 1000). Not in CI, which runs the short
# ones with the tests (`ctest -L soak`).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build sanitize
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
