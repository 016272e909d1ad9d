#!/usr/bin/env bash
# Installs the build twice, as an administrator and a packager would: into PREFIX, and with
# DESTDIR into PREFIX/destdir for the prefix /opt/zavtime. Usage: install_run.sh BUILD PREFIX
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
DESTDIR="$prefix/destdir" cmake --install "$build" --prefix /opt/zavtime >/dev/null
