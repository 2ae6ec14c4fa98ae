#!/usr/bin/env bash
# Installs what is needed, builds the program (only what it needs to start), creates the
# demo database beside the executable when there is none, names the receipt printer
# when no cupom.ini is there, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELK_BUILD_DIR:-$here/build}
bash "$here/tools/install-deps.sh"
bash "$here/tools/build.sh" Pelk
bin="$build/bin"
if [ ! -e "$bin/Dados/DADOS.GDB" ]; then
  bash "$here/tools/create-db.sh" --demo "$bin/Dados/DADOS.GDB"
fi
# The bill goes to the printer named in cupom.ini (section IMPRESSORA, key NOME): a CUPS
# queue. Without the file, it is the system's default destination, so a bill prints
# where everything else prints; an existing file is never touched.
if [ ! -e "$bin/cupom.ini" ]; then
  destino=$(LC_ALL=C lpstat -d 2>/dev/null | sed -n 's/^system default destination: *//p' || true)
  if [ -n "$destino" ]; then
    printf '[IMPRESSORA]\r\nNOME=%s\r\n' "$destino" > "$bin/cupom.ini"
    echo "run: cupom.ini names the receipt printer \"$destino\" (the CUPS default destination)"
  else
    echo "run: no CUPS default destination; bills will not print until $bin/cupom.ini names a queue (see README)"
  fi
fi
exec "$bin/Pelk" "$@"
