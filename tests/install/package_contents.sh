#!/usr/bin/env bash
# The Debian packages hold what an administrator expects, as Debian lays it out: zavtime the
# program, its compressed man page, the units, the configuration and the call log's rotation as
# conffiles, the examples, a copyright and a changelog of the project's version; zavtime-sim
# the line simulator and nothing of the server's. Usage: package_contents.sh OUT SOURCE VERSION
set -euo pipefail
out=$1 src=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
err() { echo "$*"; fail=1; }

for pkg in zavtime zavtime-sim; do
  debs=("$out/${pkg}_${version}_"*.deb)
  [ -f "${debs[0]}" ] || { echo "no package ${pkg}_${version}_*.deb in $out:"; ls "$out"; exit 1; }
  deb=${debs[0]}
  for field in Package Version Maintainer Depends Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || err "$pkg: no $field"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || err "$pkg: Package is $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || err "$pkg: Version $(dpkg-deb -f "$deb" Version)"
  grep -q 'libc6' <<<"$(dpkg-deb -f "$deb" Depends)" || err "$pkg: Depends lacks libc6"
  dpkg -c "$deb" >"$tmp/$pkg.list"
  awk '{print $6}' "$tmp/$pkg.list" | sed 's|/$||' >"$tmp/$pkg.paths"
  awk '$1 !~ /^d/ {print $6}' "$tmp/$pkg.list" >"$tmp/$pkg.files"
  awk '$2 != "root/root" {print "'"$pkg"': not root/root: " $0}' "$tmp/$pkg.list" | grep . && fail=1
  mkdir -p "$tmp/$pkg.data" "$tmp/$pkg.ctl"
  dpkg-deb -x "$deb" "$tmp/$pkg.data"
  dpkg-deb -e "$deb" "$tmp/$pkg.ctl"
  # each package's own copyright (the project's licence) and changelog, of this version
  doc=$tmp/$pkg.data/usr/share/doc/$pkg
  while IFS= read -r line; do
    [ -z "$line" ] || grep -qxF " $line" "$doc/copyright" || err "$pkg: copyright lacks: $line"
  done <"$src/LICENSE"
  grep -qx 'License: MIT' "$doc/copyright" || err "$pkg: copyright names no MIT licence"
  zcat "$doc/changelog.Debian.gz" >"$tmp/$pkg.changelog" || err "$pkg: no changelog.Debian.gz"
  [ "$(dpkg-parsechangelog -l "$tmp/$pkg.changelog" -S Source)" = zavtime ] &&
    [ "$(dpkg-parsechangelog -l "$tmp/$pkg.changelog" -S Version)" = "$version" ] ||
    err "$pkg: the changelog's latest entry is not zavtime $version"
  # man pages and changelogs compressed with gzip -n: no name and no time in the header
  while read -r gz; do
    header=$(od -An -tx1 -N8 "$tmp/$pkg.data/$gz" | tr -d ' \n')
    [ "${header:0:6}" = 1f8b08 ] && [ $((0x${header:6:2} & 8)) -eq 0 ] &&
      [ "${header:8:8}" = 00000000 ] || err "$pkg: $gz is not compressed with gzip -n ($header)"
  done < <(grep '\.gz$' "$tmp/$pkg.files")
  grep -E '^\./usr/share/man/.*[0-9]$' "$tmp/$pkg.files" | sed "s/^/$pkg: uncompressed: /" | grep . &&
    fail=1
done

# What each package holds (+) and must not hold (-).
while read -r pkg sign path; do
  found=0
  grep -qxF "$path" "$tmp/$pkg.paths" && found=1
  [ "$sign" = + ] && [ $found -eq 0 ] && err "$pkg lacks $path"
  [ "$sign" = - ] && [ $found -eq 1 ] && err "$pkg holds $path"
done <<'TABLE'
zavtime     + ./usr/bin/zavtime
zavtime     + ./usr/share/man/man1/zavtime.1.gz
zavtime     + ./usr/lib/systemd/system/zavtime.service
zavtime     + ./usr/lib/systemd/system/zavtime.timer
zavtime     + ./usr/lib/systemd/system/zavtime-due.timer
zavtime     + ./etc/zavtime.conf
zavtime     + ./etc/logrotate.d/zavtime
zavtime     + ./usr/share/doc/zavtime/zavtime.rules
zavtime     + ./usr/share/doc/zavtime/zavtime-ntp.conf
zavtime     + ./usr/share/doc/zavtime/README.md
zavtime     + ./usr/share/doc/zavtime/accuracy.md
zavtime     - ./usr/bin/zavline
zavtime     - ./usr/share/man/man1/zavline.1.gz
zavtime     - ./etc/udev/rules.d
zavtime     - ./usr/lib/udev/rules.d
zavtime-sim + ./usr/bin/zavline
zavtime-sim + ./usr/share/man/man1/zavline.1.gz
zavtime-sim - ./usr/bin/zavtime
zavtime-sim - ./etc
TABLE
grep -q '^-rwxr-xr-x .* \./usr/bin/zavtime$' "$tmp/zavtime.list" || err "zavtime is not mode 0755"

# Every file in /etc is a conffile and every conffile is in the package; maintainer scripts
# are executable.
ctl=$tmp/zavtime.ctl
sort "$ctl/conffiles" >"$tmp/conffiles"
grep '^\./etc/' "$tmp/zavtime.files" | sed 's/^\.//' | sort >"$tmp/etcfiles"
[ -s "$tmp/conffiles" ] && diff "$tmp/etcfiles" "$tmp/conffiles" >/dev/null ||
  err "conffiles ($(tr '\n' ' ' <"$tmp/conffiles")) are not the files in /etc ($(tr '\n' ' ' <"$tmp/etcfiles"))"
for script in postinst prerm postrm; do
  [ -x "$ctl/$script" ] && sh -n "$ctl/$script" || err "zavtime's $script is missing or broken"
done
[ ! -e "$tmp/zavtime-sim.ctl/conffiles" ] || err "zavtime-sim has conffiles"

# The shipped files as a server needs them: the service starts /usr/bin/zavtime, the udev rule
# activates nothing, the rotation covers the call log.
data=$tmp/zavtime.data
grep -qx 'ExecStart=/usr/bin/zavtime' "$data/usr/lib/systemd/system/zavtime.service" ||
  err "the packaged service starts $(grep '^ExecStart=' "$data/usr/lib/systemd/system/zavtime.service")"
active=$(grep -vE '^[[:space:]]*(#|$)' "$data/usr/share/doc/zavtime/zavtime.rules" || true)
[ -z "$active" ] || err "the packaged udev rule has active lines: $active"
grep -q '^/var/log/zavtime/calls\.log {' "$data/etc/logrotate.d/zavtime" ||
  err "the logrotate file does not rotate the call log /var/log/zavtime/calls.log"
# the program's own version is the package's, major and minor
ver=$(ZAVTIME_CLOCK="file:$tmp/clock" "$data/usr/bin/zavtime" --version </dev/null 2>&1 || true)
[ "$ver" = "zavtime V${version%.*}" ] || err "the packaged zavtime --version says '$ver'"
exit $fail
