#!/usr/bin/env bash
# The full kill harness of the pending-fueling coupons: the run killed at every call of
# every printer command it sends (on arrival and once carried out), each kill healed by
# a new run and checked. CI runs only the chosen steps of fuel_interrupted_tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
export QT_QPA_PLATFORM=offscreen PELK_SOURCE_DIR="$here" PELK_TEMPLATE_DB="$build/template/TEMPLATE.GDB"
PELK_MATA_TODOS=1 exec "$build/tests/fuel_interrupted_tests" \
  --gtest_filter='PendentesInterrompidos.EveryPrinterStep*' "$@"
