#!/usr/bin/env bash
# The full kill harnesses: the table closing, the pending pre-sales and the Z reduction
# (restaurant_interrupted_tests) and the pending-fueling coupons (fuel_interrupted_tests),
# each killed at every call of every printer command it sends, on arrival and once carried
# out, and every death healed by a new run and checked. CTest runs a spread sample of the
# same kill points; this runs all of them (some minutes per flow). Arguments go to both
# test programs (e.g. --gtest_filter=*Reduction*).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
export QT_QPA_PLATFORM=offscreen PELK_SOURCE_DIR="$here" PELK_TEMPLATE_DB="$build/template/TEMPLATE.GDB"
export PELK_MATA_TODOS=1
"$build/tests/restaurant_interrupted_tests" --gtest_filter='Interrompido.EveryPrinterStep*' "$@"
"$build/tests/fuel_interrupted_tests" --gtest_filter='PendentesInterrompidos.EveryPrinterStep*' "$@"
