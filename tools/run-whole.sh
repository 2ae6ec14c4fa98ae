#!/usr/bin/env bash
# Runs every test binary whole, in its own order and shuffled, as CTest never does (it
# runs one test per process): a test that leans on what an earlier test of the same
# binary left behind fails here. The shuffle seed is fixed so a failure repeats.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
seed=${PELK_SHUFFLE_SEED:-20261212}
export QT_QPA_PLATFORM=offscreen PELK_SOURCE_DIR="$here" PELK_TEMPLATE_DB="$build/template/TEMPLATE.GDB"
logs=$(mktemp -d)
# The first failures of a log, with what gtest printed about them, so a failure seen
# only in CI can be read from its output.
details() {
  grep -E -A14 ': Failure$|exception thrown|what\(\)' "$1" | head -80
}
# The bound is for a binary that hangs: on a machine loaded three times over its cores a
# long binary runs several times slower, and every wait in a test is bounded by far less.
limit=${PELK_WHOLE_TIMEOUT:-1800}
run_one() {
  local bin=$1 name
  name=$(basename "$bin")
  if ! timeout "$limit" "$bin" >"$logs/$name.log" 2>&1; then
    echo "whole: $name failed when run whole"; grep -E '^\[  FAILED' "$logs/$name.log" | sort -u; details "$logs/$name.log"; return 1
  fi
  if ! timeout "$limit" "$bin" --gtest_shuffle --gtest_random_seed="$seed" >"$logs/$name.shuffled.log" 2>&1; then
    echo "whole: $name failed shuffled (seed $seed)"; grep -E '^\[  FAILED' "$logs/$name.shuffled.log" | sort -u; details "$logs/$name.shuffled.log"; return 1
  fi
  echo "whole: $name passed"
}
export -f details run_one
export logs seed limit
status=0
find "$build/tests" -maxdepth 1 -type f -name '*_tests' -perm -u+x | sort \
  | xargs -P "$(nproc)" -I{} bash -c 'run_one "$1"' _ {} || status=1
rm -rf "$logs"
exit $status
