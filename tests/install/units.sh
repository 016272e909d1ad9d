#!/usr/bin/env bash
# The installed systemd units: systemd-analyze verify accepts them (when systemd's tools are
# there), also the service with the NTP feed's drop-in beside it as an administrator puts it, and
# they hold the keys a daily unattended call needs. Usage: units.sh PREFIX
set -euo pipefail
dir=$1/lib/systemd/system
service=$dir/zavtime.service timer=$dir/zavtime.timer
dropin=$1/share/doc/zavtime/zavtime-ntp.conf
fail=0
if command -v systemd-analyze >/dev/null; then
  # verify also opens the pages that Documentation= names: those of this install.
  if ! out=$(MANPATH="$1/share/man" systemd-analyze verify "$service" "$timer" 2>&1) ||
    [ -n "$out" ]; then
    echo "systemd-analyze verify:"; echo "$out"; fail=1
  fi
  units=$(mktemp -d)
  trap 'rm -rf "$units"' EXIT
  mkdir "$units/zavtime.service.d"
  cp "$service" "$units/"
  cp "$dropin" "$units/zavtime.service.d/ntp.conf"
  if ! out=$(MANPATH="$1/share/man" SYSTEMD_UNIT_PATH="$units:" \
    systemd-analyze verify "$units/zavtime.service" 2>&1) || [ -n "$out" ]; then
    echo "systemd-analyze verify, with the drop-in:"; echo "$out"; fail=1
  fi
else
  echo "systemd-analyze not found: checking the keys only"
fi
has() { # file key=value
  grep -qxF "$2" "$1" || { echo "$(basename "$1") lacks $2"; fail=1; }
}
for kv in Type=oneshot StandardInput=null EnvironmentFile=/etc/default/zavtime \
          SupplementaryGroups=dialout AmbientCapabilities=CAP_SYS_TIME \
          CapabilityBoundingSet=CAP_SYS_TIME; do
  has "$service" "$kv"
done
# The feed's call sets no clock: it runs as root without CAP_SYS_TIME.
for kv in DynamicUser=no User=root AmbientCapabilities= CapabilityBoundingSet= \
          "CapabilityBoundingSet=CAP_DAC_OVERRIDE CAP_IPC_OWNER"; do
  has "$dropin" "$kv"
done
for kv in OnCalendar=daily RandomizedDelaySec=1h Persistent=true WantedBy=timers.target; do
  has "$timer" "$kv"
done
# The service must not be given a right beyond setting the clock.
caps=$(grep -E '^(AmbientCapabilities|CapabilityBoundingSet)=' "$service" | cut -d= -f2 | sort -u)
[ "$caps" = CAP_SYS_TIME ] || { echo "capabilities beyond CAP_SYS_TIME: $caps"; fail=1; }
exit $fail
