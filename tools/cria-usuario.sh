#!/usr/bin/env bash
# Makes the program's own Firebird user on a server and lets it read and write the suite's
# database (every table and view, procedure and generator; no right to change the schema),
# so that terminals need not keep SYSDBA's password in their config.ini.
# Run it on the server as the administrator, again after a schema update adds objects.
# usage: cria-usuario.sh DATABASE USER PASSWORD
#   DATABASE as the terminals give it (host/port:/path or a path on this machine);
#   SYSDBA's password is taken from ISC_PASSWORD, else from Debian's SYSDBA.password.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: cria-usuario.sh DATABASE USER PASSWORD" >&2; exit 2; }
banco=$1; usuario=$2; senha=$3
# The name and password go into SQL text: only what an identifier and a plain password
# may hold is accepted, so nothing typed here can become a statement.
[[ "$usuario" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || { echo "cria-usuario: user name must be letters, digits and _" >&2; exit 2; }
[[ "$senha" =~ ^[A-Za-z0-9_.,:@%+=-]{8,}$ ]] || { echo "cria-usuario: password of 8 or more letters, digits or _.,:@%+=-" >&2; exit 2; }
usuario=${usuario^^}
if [ -z "${ISC_PASSWORD:-}" ] && [ -r /etc/firebird/3.0/SYSDBA.password ]; then
  ISC_PASSWORD=$(. /etc/firebird/3.0/SYSDBA.password && echo "$ISC_PASSWORD")
fi
[ -n "${ISC_PASSWORD:-}" ] || { echo "cria-usuario: SYSDBA's password not found: set ISC_PASSWORD" >&2; exit 1; }
export ISC_USER=${ISC_USER:-SYSDBA} ISC_PASSWORD
isql=$(command -v isql-fb || command -v isql || true)
[ -n "$isql" ] || { echo "cria-usuario: isql-fb not found (firebird3.0-utils)" >&2; exit 1; }
"$isql" -q -bail "$banco" <<SQL
create or alter user $usuario password '$senha' using plugin Srp;
commit;
set term ^;
execute block as
  declare nome varchar(63);
begin
  for select trim(rdb\$relation_name) from rdb\$relations
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant select, insert, update, delete on "' || nome || '" to user $usuario';
  for select trim(rdb\$procedure_name) from rdb\$procedures
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant execute on procedure "' || nome || '" to user $usuario';
  for select trim(rdb\$generator_name) from rdb\$generators
      where coalesce(rdb\$system_flag, 0) = 0 into :nome do
    execute statement 'grant usage on sequence "' || nome || '" to user $usuario';
end^
set term ;^
commit;
SQL
echo "cria-usuario: $usuario can now use $banco; put USUARIO=$usuario and its password in each terminal's config.ini"
