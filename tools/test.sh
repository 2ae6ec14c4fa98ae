#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite, then the
# readers of outside input under the sanitizers (tools/fuzz.sh, briefly).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
# tools/test-under-load.sh builds first, with the machine still idle, and sets this.
fuzz_pid=""
fuzz_log=""
if [ -z "${PELK_TEST_NO_BUILD:-}" ]; then
  bash "$here/tools/install-deps.sh"
  # The sanitizer build of the last step compiles meanwhile, at the lowest priority: it
  # takes only what the build and the tests leave idle (the tests wait on the disk and
  # on each other's processes for a fifth of the time).
  if [ $# -eq 0 ]; then
    fuzz_log=$(mktemp)
    # In a session of its own: when this script stops on a failure, the build stops too.
    PELK_FUZZ_FASE=compila PELK_DEPS_DONE=1 PELK_FUZZ_JOBS=${PELK_FUZZ_JOBS:-4} \
      setsid nice -n 19 bash "$here/tools/fuzz.sh" "${PELK_FUZZ_ITERATIONS:-200}" >"$fuzz_log" 2>&1 &
    fuzz_pid=$!
    trap '[ -z "$fuzz_pid" ] || kill -- -"$fuzz_pid" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT
  fi
  bash "$here/tools/build.sh"
  # A full disk stops a link half-way: say how much the build took and what is left.
  echo "test: the build takes $(du -sh "$build" | cut -f1); $(df -h --output=avail "$build" | tail -n 1 | tr -d ' ') left on its disk"
fi
# The raw-print tests send jobs through a local CUPS scheduler.
if ! pgrep -x cupsd >/dev/null 2>&1; then
  cupsd >/dev/null 2>&1 || echo "test: cupsd could not be started; print tests will say so"
fi
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
# With a filter given, only the tests asked for run.
if [ $# -eq 0 ]; then
  bash "$here/tools/run-whole.sh"
  # The readers of outside input over damaged copies of their samples, under the
  # sanitizers, for about a minute; tools/fuzz.sh alone is the long run.
  if [ -n "$fuzz_pid" ]; then
    if ! wait "$fuzz_pid"; then
      cat "$fuzz_log"
      echo "test: the sanitizer build failed"
      exit 1
    fi
    tail -n 1 "$fuzz_log"
    fuzz_pid=""
    PELK_FUZZ_FASE=roda bash "$here/tools/fuzz.sh" "${PELK_FUZZ_ITERATIONS:-200}"
  else
    bash "$here/tools/fuzz.sh" "${PELK_FUZZ_ITERATIONS:-200}"
  fi
fi
