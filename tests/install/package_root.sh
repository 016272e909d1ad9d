#!/usr/bin/env bash
# The packages install, upgrade in place, are removed and purged as dpkg does it, into a
# temporary root with an administrative folder of its own, never into this system: the maintainer
# scripts run without a chroot, with DPKG_ROOT naming that root, and must leave the running
# systemd alone (a systemctl on PATH records any call). An administrator's edit of the
# configuration survives a reinstall and a removal; a purge takes the configuration and the logs.
# Usage: package_root.sh OUT VERSION
set -euo pipefail
# As another user, in a user namespace of its own whose root is that user: the packages' files
# are root's, which only root may give a file.
[ "$(id -u)" -eq 0 ] || exec unshare --user --map-root-user "$0" "$@"
out=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root admin=$tmp/root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$tmp/bin"
touch "$admin/status" "$admin/available"
printf '#!/bin/sh\necho "systemctl $*" >>%s\n' "$tmp/systemctl.log" >"$tmp/bin/systemctl"
chmod +x "$tmp/bin/systemctl"
export PATH="$tmp/bin:$PATH:/usr/sbin:/sbin"
fail=0
err() { echo "$*"; fail=1; }
server=("$out/zavtime_${version}_"*.deb) sim=("$out/zavtime-sim_${version}_"*.deb)
opts=(--root="$root" --admindir="$admin" --force-script-chrootless --force-depends
      --log="$tmp/dpkg.log")
run_dpkg() {
  dpkg "${opts[@]}" "$@" </dev/null >>"$tmp/dpkg.out" 2>&1 || { cat "$tmp/dpkg.out"; exit 1; }
}
status() { dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null || true; }
# The real system's configuration file, which must not be touched.
real_conf=$(stat -c '%Y %s' /etc/zavtime.conf 2>/dev/null || echo none)

run_dpkg -i "${server[0]}" "${sim[0]}"
for pkg in zavtime zavtime-sim; do
  [ "$(status "$pkg")" = "ii " ] || err "$pkg is '$(status "$pkg")' after the install, not ii"
done
for f in usr/bin/zavtime usr/bin/zavline etc/zavtime.conf etc/logrotate.d/zavtime \
         usr/lib/systemd/system/zavtime.service usr/share/man/man1/zavtime.1.gz; do
  [ -f "$root/$f" ] || err "not installed: /$f"
done
conffiles=$(dpkg-query --admindir="$admin" -W -f='${Conffiles}' zavtime | awk '{print $1}' | sort)
[ "$conffiles" = $'/etc/logrotate.d/zavtime\n/etc/zavtime.conf' ] ||
  err "dpkg records the conffiles '$conffiles'"

# An administrator's settings survive a reinstall and a removal.
echo 'number = 0123456789' >>"$root/etc/zavtime.conf"
run_dpkg -i "${server[0]}"
grep -qx 'number = 0123456789' "$root/etc/zavtime.conf" || err "a reinstall lost the edited configuration"
run_dpkg -r zavtime
[ ! -e "$root/usr/bin/zavtime" ] || err "the removal left /usr/bin/zavtime"
[ -x "$root/usr/bin/zavline" ] || err "removing zavtime took zavline with it"
[ "$(status zavtime)" = "rc " ] || err "zavtime is '$(status zavtime)' after the removal, not rc"
grep -qx 'number = 0123456789' "$root/etc/zavtime.conf" || err "the removal lost the configuration"

# A purge takes the configuration and the call log.
mkdir -p "$root/var/log/zavtime"
echo "a call" >"$root/var/log/zavtime/calls.log"
run_dpkg -P zavtime zavtime-sim
for f in etc/zavtime.conf etc/logrotate.d/zavtime var/log/zavtime usr/bin/zavline; do
  [ ! -e "$root/$f" ] || err "the purge left /$f"
done
[ -z "$(status zavtime)" ] || [ "$(status zavtime)" = "pn " ] || err "zavtime is '$(status zavtime)' after the purge"

[ ! -s "$tmp/systemctl.log" ] || err "the maintainer scripts called the running systemd: $(cat "$tmp/systemctl.log")"
[ "$(stat -c '%Y %s' /etc/zavtime.conf 2>/dev/null || echo none)" = "$real_conf" ] ||
  err "the system's own /etc/zavtime.conf changed"
[ $fail -eq 0 ] || { echo "dpkg said:"; cat "$tmp/dpkg.out"; }
exit $fail
