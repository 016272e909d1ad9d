#!/usr/bin/env bash
# The installed man pages render with man -l without a warning from groff (all warnings on),
# and each lists every option that its program's own help text shows. Usage: man_pages.sh PREFIX
set -euo pipefail
prefix=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
export LC_ALL=C.UTF-8 MANWIDTH=80
for page in man1/zavtime.1 man1/zavline.1 man5/zavtime.conf.5; do
  src=$prefix/share/man/$page
  page=$(basename "$page" | sed 's/\.[0-9]$//')
  man --warnings=w -l "$src" >"$tmp/$page.txt" 2>"$tmp/$page.err" || true
  if [ -s "$tmp/$page.err" ] || [ ! -s "$tmp/$page.txt" ]; then
    echo "man -l $src:"; cat "$tmp/$page.err"; fail=1
  fi
done

# An option is described when a tag of the rendered page (a line at the indent of 7 blanks)
# begins with it, or names it in a later part after ", " as in "/?, /H"; a long option must end
# there.
documented() { # page option
  awk -v o="$2" '
    function at(s) { return substr(s, 1, n) == o && !(o ~ /^--/ && substr(s, n + 1, 1) ~ /[a-z-]/) }
    BEGIN { n = length(o) }
    /^       [^ ]/ { k = split(substr($0, 8), parts, ", ")
                     for (i = 1; i <= k; i++) if (at(parts[i])) found = 1 }
    END { exit !found }' "$tmp/$1.txt"
}
ZAVTIME_CLOCK="file:$tmp/clock" ZAVTIME_COM1="$tmp/no-port" "$prefix/bin/zavtime" /? \
  </dev/null >"$tmp/zavtime.help" 2>&1 || true
"$prefix/bin/zavline" --help >"$tmp/zavline.help" 2>&1 || true
zavtime_opts=$(grep -oE '^    (/.|--[a-z-]+)' "$tmp/zavtime.help" | tr -d ' ')
zavline_opts=$(grep -oE '^  (-h, )?--[a-z-]+' "$tmp/zavline.help" | sed 's/^ *\(-h, \)\?//')
[ -n "$zavtime_opts" ] && [ -n "$zavline_opts" ] || { echo "no options in the help texts"; exit 1; }
while read -r opt; do
  documented zavtime "$opt" || { echo "zavtime.1 does not describe $opt"; fail=1; }
done <<<"$zavtime_opts"
while read -r opt; do
  documented zavline "$opt" || { echo "zavline.1 does not describe $opt"; fail=1; }
done <<<"$zavline_opts"
exit $fail
