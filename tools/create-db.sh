#!/usr/bin/env bash
# Creates a new database file from db/schema (and, with --demo, the demo data in db/demo).
# Never touches an existing file: the suite's other programs may share it.
# usage: create-db.sh [--demo] [--user U] [--password P] DATABASE_FILE
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
demo=0; user=SYSDBA; password=plumtrove
while [ $# -gt 1 ]; do
  case "$1" in
    --demo) demo=1; shift ;;
    --user) user=$2; shift 2 ;;
    --password) password=$2; shift 2 ;;
    *) echo "create-db: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: create-db.sh [--demo] DATABASE_FILE" >&2; exit 2; }
target=$1
if [ -e "$target" ]; then
  echo "create-db: $target already exists; not overwritten" >&2
  exit 1
fi
mkdir -p "$(dirname "$target")"
target=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "create-db: isql-fb not found (firebird3.0-utils)" >&2; exit 1; }

tmp=$(mktemp "${TMPDIR:-/tmp}/pelk-db.XXXXXX")
partial="$target.partial"
trap 'rm -f "$tmp" "$partial"' EXIT
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$partial' USER '$user' PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  for f in "$here"/db/schema/*.sql; do
    [ -e "$f" ] || continue
    cat "$f"; echo; echo "COMMIT;"
  done
  if [ "$demo" = 1 ]; then
    for f in "$here"/db/demo/*.sql; do
      [ -e "$f" ] || continue
      cat "$f"; echo; echo "COMMIT;"
    done
  fi
} > "$tmp"
# The scripts are UTF-8 text; the engine converts to the database's WIN1252.
"$isql" -q -bail -ch UTF8 -i "$tmp" >/dev/null
mv "$partial" "$target"
trap 'rm -f "$tmp"' EXIT
echo "create-db: created $target"
