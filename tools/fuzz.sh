#!/usr/bin/env bash
# Runs the readers of outside input (order files, concentrator replies, TEF, benefit and
# authority answers, the EFD import) over many damaged copies of their samples, under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own (build-asan/).
# The test suite runs the same loops briefly; this is the long run.
# usage: fuzz.sh [ITERATIONS]   (default 5000 damaged copies per reader)
#        PELK_FUZZ_JOBS=N limits the build's parallel jobs (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_ASAN_BUILD_DIR:-$here/build-asan}
iteracoes=${1:-5000}
bash "$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELK_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
PELK_BUILD_DIR="$build" bash "$here/tools/fetch-nfe-schemas.sh"
binarios=(sales_tests vidalink_tests fuel_encerrantes_tests nfe_ws_tests docecf_tests tef_tests)
targets=()
for b in "${binarios[@]}"; do targets+=(--target "$b"); done
cmake --build "$build" -j "${PELK_FUZZ_JOBS:-$(nproc)}" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen PELK_SOURCE_DIR="$here" PELK_TEMPLATE_DB="$build/template/TEMPLATE.GDB"
export PELK_FUZZ_ITERATIONS=$iteracoes
# The database engine is not instrumented and keeps caches until the process ends.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for b in "${binarios[@]}"; do
  echo "fuzz: $b"
  "$build/tests/$b" --gtest_filter='*Damaged*:*Cut*:*Respostas*:*Malformed*:*AnotherKey*:*WithoutItsNumber*' || status=1
done
exit $status
