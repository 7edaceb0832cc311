#!/usr/bin/env bash
# Installs every Debian package Dorvex needs to build, run and test. Run as root; quick when all is present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc-dev libodbc2 libodbcinst2 odbcinst unixodbc
  libsqliteodbc
  postgresql odbc-postgresql
  mariadb-server odbc-mariadb
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libx11-dev
  libboost-program-options-dev libcpprest-dev
  clang-14 libclang-rt-14-dev
  libicu-dev zlib1g-dev
  xvfb xauth
  # pdftotext: the printing tests read where the printed words stand on the page.
  poppler-utils
  valgrind bc
  # The 32-bit bridge server: built with -m32, loads the i386 driver manager and drivers. There is
  # no i386 MariaDB driver beside the amd64 one (odbc-mariadb is not Multi-Arch: same).
  g++-multilib
  libodbc2:i386 unixodbc-dev:i386
  libsqliteodbc:i386 odbc-postgresql:i386
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
