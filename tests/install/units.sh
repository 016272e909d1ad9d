#!/usr/bin/env bash
# The installed systemd units: systemd-analyze verify accepts them (when systemd's tools are
# there), also the service with the NTP feed's drop-in beside it as an administrator puts it;
# both are hardened (an exposure of 2.0 at most) with a system-call filter that keeps the calls
# the program makes; and they hold the keys a daily unattended call needs, retries and the
# device's wait among them. Usage: units.sh PREFIX
set -euo pipefail
dir=$1/lib/systemd/system
service=$dir/zavtime.service timer=$dir/zavtime.timer due=$dir/zavtime-due.timer
docs=$1/share/doc/zavtime
dropin=$docs/zavtime-ntp.conf rules=$docs/zavtime.rules conf=$docs/zavtime.conf
fail=0
if command -v systemd-analyze >/dev/null; then
  # verify also opens the pages that Documentation= names: those of this install.
  if ! out=$(MANPATH="$1/share/man" systemd-analyze verify "$service" "$timer" "$due" 2>&1) ||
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
  # The threshold is in tenths of the exposure that the table shows (1.6 today, 6.2 before
  # the hardening).
  for unit in "$service" "$units/zavtime.service"; do
    systemd-analyze security --offline=yes --threshold=20 --no-pager "$unit" >"$units/security" ||
      { echo "exposure above 2.0 for $unit:"; tail -1 "$units/security"; fail=1; }
  done
  # The filter's groups hold what the program calls: the serial port, the lock files, the
  # right to set the clock and its trial, the NTP feed's shared memory and socket.
  members() { # group...: its system calls, the groups within it opened
    local line
    systemd-analyze syscall-filter "$@" | while read -r line; do
      case $line in "@"*) [ "$line" = "$1" ] || members "$line" ;; "#"*|"") ;; *) echo "$line" ;; esac
    done
  }
  allowed=$( (members @system-service; members @clock) | sort -u)
  for call in ioctl flock kill capget clock_settime adjtimex shmget shmat shmdt socket connect \
              sendto rename; do
    grep -qx "$call" <<<"$allowed" || { echo "SystemCallFilter leaves out $call"; fail=1; }
  done
else
  echo "systemd-analyze not found: checking the keys only"
fi
has() { # file key=value
  grep -qxF "$2" "$1" || { echo "$(basename "$1") lacks $2"; fail=1; }
}
lacks() { # file key=value that would break the call
  ! grep -qxF "$2" "$1" || { echo "$(basename "$1") has $2"; fail=1; }
}
for kv in Type=oneshot StandardInput=null \
          SupplementaryGroups=dialout AmbientCapabilities=CAP_SYS_TIME \
          CapabilityBoundingSet=CAP_SYS_TIME Restart=on-failure RestartSec=10min \
          StartLimitIntervalSec=2h StartLimitBurst=4 "RestartPreventExitStatus=3 252 253" \
          BindsTo=dev-zavmodem.device After=dev-zavmodem.device \
          LogsDirectory=zavtime RuntimeDirectory=zavtime RuntimeDirectoryPreserve=yes \
          StateDirectory=zavtime "Environment=ZAVTIME_STATEDIR=/var/lib/zavtime" \
          "ReadWritePaths=-/run/lock -/var/lock" NoNewPrivileges=yes PrivateNetwork=yes \
          RestrictAddressFamilies=AF_UNIX DevicePolicy=closed "DeviceAllow=char-ttyS rw" \
          "DeviceAllow=char-ttyUSB rw" "DeviceAllow=char-ttyACM rw" \
          "SystemCallFilter=@system-service @clock" ProtectSystem=strict ProtectHome=yes; do
  has "$service" "$kv"
done
# Setting the clock, the serial port, the feed's shared memory, a right that must hold on the
# host, the search for a running NTP daemon in /proc.
for kv in ProtectClock=yes PrivateDevices=yes PrivateIPC=yes PrivateUsers=yes \
          ProtectProc=invisible ProcSubset=pid; do
  lacks "$service" "$kv"
done
# The feed's call sets no clock: it runs as root without CAP_SYS_TIME, and the clock's calls
# are refused.
for kv in DynamicUser=no User=root AmbientCapabilities= CapabilityBoundingSet= \
          "CapabilityBoundingSet=CAP_DAC_OVERRIDE CAP_IPC_OWNER" ProtectClock=yes; do
  has "$dropin" "$kv"
done
for kv in OnCalendar=daily RandomizedDelaySec=1h Persistent=true WantedBy=timers.target; do
  has "$timer" "$kv"
done
# The when-due mode's timer starts the same service every hour, the period the program assumes.
for kv in Unit=zavtime.service OnCalendar=hourly Persistent=true WantedBy=timers.target; do
  has "$due" "$kv"
done
# The service must not be given a right beyond setting the clock.
caps=$(grep -E '^(AmbientCapabilities|CapabilityBoundingSet)=' "$service" | cut -d= -f2 | sort -u)
[ "$caps" = CAP_SYS_TIME ] || { echo "capabilities beyond CAP_SYS_TIME: $caps"; fail=1; }
# Every rule of zavtime.rules is an example, commented out: ttyS0 is the console on many servers.
active=$(grep -vE '^[[:space:]]*(#|$)' "$rules" || true)
[ -z "$active" ] || { echo "zavtime.rules has active rules: $active"; fail=1; }
# The udev rule's link, the device the service waits for and the configuration's device are
# one name, on every example rule that makes the link.
links=$(sed -n 's/^#\(SUBSYSTEM\)/\1/p' "$rules" | grep -oE 'SYMLINK\+="[^"]+"' | sort -u)
[ "$links" = 'SYMLINK+="zavmodem"' ] || { echo "zavtime.rules makes $links, not zavmodem"; fail=1; }
while read -r rule; do
  for key in 'SUBSYSTEM=="tty"' 'TAG+="systemd"' 'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
    grep -qF "$key" <<<"$rule" || { echo "a rule of zavtime.rules lacks $key: $rule"; fail=1; }
  done
done < <(grep 'SYMLINK+=' "$rules" | sed 's/^#//')
has "$conf" "device = /dev/zavmodem"
# The service reads its settings from /etc/zavtime.conf alone, and the example file passes the
# program's own check of a configuration once a number is set (all but the device, which is not
# there here).
exec_start=$(grep '^ExecStart=' "$service")
[ "${exec_start##*/}" = zavtime ] || { echo "the service passes arguments: $exec_start"; fail=1; }
lacks "$service" EnvironmentFile=/etc/default/zavtime
bin=$1/bin/zavtime
if [ -x "$bin" ]; then
  out=$(ZAVTIME_CLOCK=file:/dev/null/none "$bin" --config "$conf" --check --number 0123456789 --device /dev/null 2>&1) ||
    { echo "zavtime --check on the example configuration: $out"; fail=1; }
fi
exit $fail
