#!/usr/bin/env bash
# Runs the test suite as tools/test.sh does (CTest, then every binary whole and shuffled)
# while busy loops, two per core, keep the machine loaded: a test that lets the clock
# decide what happened fails here. The build runs first, on the idle machine. Arguments
# go to ctest as with test.sh; PELK_BUILD_DIR names the build folder, PELK_LOAD_LOOPS
# how many loops run (default twice the cores).
# usage: test-under-load.sh [CTEST ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
loops=${PELK_LOAD_LOOPS:-$((2 * $(nproc)))}
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"

pids=()
stop_loops() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
# Whatever way the run ends (failure, Ctrl-C, a kill), the loops end with it.
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for ((i = 0; i < loops; i++)); do
  bash -c 'while :; do :; done' &
  pids+=("$!")
done
echo "test-under-load: $loops busy loops running on $(nproc) cores"
PELK_TEST_NO_BUILD=1 bash "$here/tools/test.sh" "$@"
