#!/usr/bin/env bash
# Installs what is needed, builds the program, creates the demo database beside the
# executable when there is none, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh"
bin="$build/bin"
if [ ! -e "$bin/Dados/DADOS.GDB" ]; then
  bash "$here/tools/create-db.sh" --demo "$bin/Dados/DADOS.GDB"
fi
exec "$bin/Pelk" "$@"
