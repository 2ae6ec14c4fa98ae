#!/usr/bin/env bash
# Runs the readers of outside input (order files, the EFD import of reductions, TEF and
# benefit answers, the authority's answers, the pump concentrator) over damaged copies of
# their samples, under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its
# own (build-fuzz/) that compiles only the libraries and one driver per reader.
# tools/test.sh runs it briefly after the ordinary tests; by hand it is the long run.
# usage: fuzz.sh [ITERATIONS]   (default 5000 damaged copies per loop)
#        PELK_FUZZ_JOBS=N limits the build's parallel jobs (default: every core).
#        PELK_FUZZ_FASE=compila only builds; PELK_FUZZ_FASE=roda only runs the loops of a
#        build made before (tools/test.sh builds it beside the tests, at the lowest priority).
# Fails on a failed case and on any sanitizer report, the simulators' included.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_FUZZ_BUILD_DIR:-$here/build-fuzz}
iteracoes=${1:-5000}
# A count that is not a positive whole number would run every loop zero times.
if ! [[ $iteracoes =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: \"$iteracoes\" is not a number of damaged copies" >&2
  exit 2
fi
fase=${PELK_FUZZ_FASE:-tudo}
case $fase in tudo | compila | roda) ;; *)
  echo "fuzz: PELK_FUZZ_FASE \"$fase\" is none of compila, roda" >&2
  exit 2
  ;;
esac
inicio=$(date +%s)
if [ "$fase" != roda ]; then
  # tools/test.sh has installed them just before.
  [ -n "${PELK_DEPS_DONE:-}" ] || bash "$here/tools/install-deps.sh"
  # -O1 keeps the loops fast and the compile cheap; -g1 keeps the lines of a report; the
  # Debug configuration keeps Qt's own checks (an index out of a list aborts).
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELK_BUILD_BENCH=OFF \
    -DPELK_FUZZ_DRIVERS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  PELK_BUILD_DIR="$build" bash "$here/tools/fetch-nfe-schemas.sh"
  cmake --build "$build" -j "${PELK_FUZZ_JOBS:-$(nproc)}" --target pelk_fuzz
fi
compilado=$(date +%s)
if [ "$fase" = compila ]; then
  echo "fuzz: build $((compilado - inicio)) s"
  exit 0
fi
export QT_QPA_PLATFORM=offscreen PELK_SOURCE_DIR="$here" PELK_TEMPLATE_DB="$build/template/TEMPLATE.GDB"
export PELK_FUZZ_ITERATIONS=$iteracoes
# Every AddressSanitizer report goes to a file of its own, whichever process made it (a
# simulator's included), so none is lost in output a test did not show. The
# UndefinedBehaviorSanitizer of a build with both writes to the standard error whatever
# its log_path says: the drivers' output is searched for its reports.
relatorios=$(mktemp -d)
saidas=$(mktemp -d)
trap 'rm -rf "$relatorios" "$saidas"' EXIT
# Leak detection is off: the database engine is not instrumented and keeps caches until
# the process ends.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:log_path=$relatorios/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$relatorios/ubsan
status=0
# Each driver runs its damage loops and its reader's table of cases (Casos/...: the
# reproducers of faults met before, the 4-byte order file among them).
for driver in "$build"/fuzz/fuzz_*; do
  nome=$(basename "$driver")
  antes=$(date +%s)
  if ! "$driver" --gtest_brief=1 \
    --gtest_filter='*Damaged*:*Cut*:*Respostas*:*Malformed*:*AnotherKey*:*WithoutItsNumber*:Casos/*:*TenMegabyte*:*Shortest*' \
    2>&1 | tee "$saidas/$nome"; then
    echo "fuzz: $nome failed"
    status=1
  fi
  if grep -a -q -E 'runtime error:|ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer' "$saidas/$nome"; then
    echo "fuzz: $nome printed a sanitizer report"
    status=1
  fi
  echo "fuzz: $nome took $(($(date +%s) - antes)) s"
done
for r in "$relatorios"/*; do
  [ -e "$r" ] || continue
  echo "fuzz: sanitizer report $(basename "$r"):"
  cat "$r"
  status=1
done
echo "fuzz: $iteracoes copies per loop; build $((compilado - inicio)) s, loops $(($(date +%s) - compilado)) s"
exit $status
