#!/usr/bin/env bash
# An install under /usr (with DESTDIR, into SCRATCH) is laid out as a Debian system's: the
# configuration file and the logrotate file in /etc, the man pages compressed; an install over
# an administrator's edited configuration keeps it. Usage: system_install.sh BUILD SCRATCH
set -euo pipefail
build=$1 dest=$2
rm -rf "$dest"
fail=0
err() { echo "$*"; fail=1; }
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
for f in etc/zavtime.conf etc/logrotate.d/zavtime usr/share/man/man1/zavtime.1.gz \
         usr/share/man/man1/zavline.1.gz usr/bin/zavtime; do
  [ -f "$dest/$f" ] || err "missing: /$f"
done
[ ! -e "$dest/usr/share/man/man1/zavtime.1" ] || err "an uncompressed man page beside the .gz"
[ ! -e "$dest/usr/etc" ] || err "the configuration went to /usr/etc"
echo 'number = 0123456789' >>"$dest/etc/zavtime.conf"
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
grep -qx 'number = 0123456789' "$dest/etc/zavtime.conf" ||
  err "an install over the system's layout replaced the edited /etc/zavtime.conf"
[ $fail -eq 0 ] && rm -rf "$dest"
exit $fail
