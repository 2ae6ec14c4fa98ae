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
  local mode=$1 bin=$2 name
  name=$(basename "$bin")
  if [ "$mode" = whole ]; then
    if ! timeout "$limit" "$bin" >"$logs/$name.log" 2>&1; then
      echo "whole: $name failed when run whole"; grep -E '^\[  FAILED' "$logs/$name.log" | sort -u; details "$logs/$name.log"; return 1
    fi
    echo "whole: $name passed"
  else
    if ! timeout "$limit" "$bin" --gtest_shuffle --gtest_random_seed="$seed" >"$logs/$name.shuffled.log" 2>&1; then
      echo "whole: $name failed shuffled (seed $seed)"; grep -E '^\[  FAILED' "$logs/$name.shuffled.log" | sort -u; details "$logs/$name.shuffled.log"; return 1
    fi
    echo "whole: $name passed shuffled"
  fi
}
# The binaries, longest first by the times CTest has recorded for their tests (a binary
# CTest has no time for comes last, in name order): the two runs of each binary are
# separate jobs, so the longest ones start at once and no long run is left for the end.
by_length() {
  local costs="$build/Testing/Temporary/CTestCostData.txt"
  {
    if [ -f "$costs" ]; then
      (cd "$build" && ctest -N -V 2>/dev/null) | awk -v costs="$costs" '
        BEGIN {
          while ((getline l < costs) > 0) {
            if (l == "---") break
            n = split(l, f, " ")
            if (n < 3) continue
            c[substr(l, 1, length(l) - length(f[n - 1]) - length(f[n]) - 2)] = f[n]
          }
        }
        /^[0-9]+: Test command: / { bin = $4 }
        # The benchmarks CTest runs once at a tiny size are no test binaries.
        bin !~ /\/tests\/[^\/]*_tests$/ { next }
        /^  Test +#[0-9]+: / { sub(/^  Test +#[0-9]+: /, ""); w[bin] += c[$0] }
        END { for (b in w) printf "%.3f %s\n", w[b], b }' | sort -rn | cut -d' ' -f2-
    fi
    find "$build/tests" -maxdepth 1 -type f -name '*_tests' -perm -u+x | sort
  } | awk '!seen[$0]++' | while read -r bin; do
    [ -x "$bin" ] && printf 'whole %s\nshuffled %s\n' "$bin" "$bin"
  done
}
export -f details run_one
export logs seed limit
status=0
inicio=$(date +%s)
by_length | xargs -P "$(nproc)" -L 1 bash -c 'run_one "$1" "$2"' _ || status=1
echo "whole: every binary whole and shuffled in $(($(date +%s) - inicio)) s"
rm -rf "$logs"
exit $status
