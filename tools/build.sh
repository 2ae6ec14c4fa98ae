#!/usr/bin/env bash
# Configures and builds into build/: everything (the program, the tests and the
# benchmarks), or only the targets named on the command line and what they need.
# usage: build.sh [TARGET...]   (PELK_JOBS=N limits the parallel jobs; default every core)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${PELK_BUILD_TYPE:-RelWithDebInfo} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "${PELK_JOBS:-$(nproc)}" "${targets[@]}"
