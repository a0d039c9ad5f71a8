#!/usr/bin/env bash
# ./setup.sh fuzz [SECONDS | --runs COUNT]: the libFuzzer targets, each for SECONDS (15) or
# for COUNT executions, all side by side, each on a core of its own, each from its seed
# corpus and what earlier campaigns added to it in build-fuzz/corpus/.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

targets=(image_load course_map course_check course_index score_file recording settings run_link)
configure fuzz
# The fuzz targets alone: the game's host and executable are not in them.
cmake --build "$here/build-fuzz" -j "$jobs" --target "${targets[@]/#/fuzz_}"
limit=(-max_total_time="${1:-15}")
if [ "${1:-}" = --runs ]; then
  limit=(-runs="${2:?fuzz --runs COUNT}")
fi

fuzz_one() {  # TARGET: its verdict, and its log's tail when it crashed
  local target=$1 corpus="$here/build-fuzz/corpus/$1" log="$here/build-fuzz/$1.log"
  mkdir -p "$corpus"
  cp -n "$here/tests/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  local status=0
  "$here/build-fuzz/tests/fuzz/fuzz_$target" "${limit[@]}" -print_final_stats=1 \
    -rss_limit_mb=2048 "$corpus" 2>"$log" || status=$?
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
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
