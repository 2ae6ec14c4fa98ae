#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test (as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  # Qt's own texts (standard buttons, context menus) in Brazilian Portuguese
  qt6-translations-l10n
  firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcups2-dev cups cups-bsd libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils
  # the test of the program without a window manager: keys typed through the X server
  # and the server's own answer on which window has the focus
  xdotool libx11-dev
  # XML documents (NF-e/NFC-e, Bloco X): schemas, XML-DSig, openssl for test certificates
  libxml2-dev libxml2-utils openssl libxmlsec1-dev libxmlsec1-openssl xmlsec1
  qt6-serialport-dev
  libzint-dev zbar-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "install-deps: installing ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The NF-e schemas are not ours: fetched at install time, never committed.
bash "$(dirname "$0")/fetch-nfe-schemas.sh"
