#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite, then the
# readers of outside input under the sanitizers (tools/fuzz.sh, briefly).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
# tools/test-under-load.sh builds first, with the machine still idle, and sets this.
if [ -z "${PELK_TEST_NO_BUILD:-}" ]; then
  bash "$here/tools/install-deps.sh"
  bash "$here/tools/build.sh"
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
  bash "$here/tools/fuzz.sh" "${PELK_FUZZ_ITERATIONS:-200}"
fi
