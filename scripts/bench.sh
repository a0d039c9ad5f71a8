#!/usr/bin/env bash
# ./setup.sh bench: the benchmarks built optimised and run, each figure beside its goal. The
# window host's benchmark needs a display: a virtual one when there is none.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build bench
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
