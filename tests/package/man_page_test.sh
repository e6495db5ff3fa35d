#!/usr/bin/env bash
# Each program's page names every option and command its --help names, and
# renders without a warning.  man_page_test.sh MAN_DIR PROGRAM...
set -u
dir=$1; shift
if ! command -v help2man >/dev/null 2>&1 && [ "${CI:-}" != true ]; then
  echo "help2man is not installed: no manual pages to check"
  exit 77
fi
status=0
for program in "$@"; do
  name=$(basename "$program")
  page=$dir/$name.1
  if [ ! -s "$page" ]; then
    echo "$page is missing"; status=1; continue
  fi
  # The page's text without roff's escapes and fonts.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\[,\/&]//g' "$page")
  help=$("$program" --help 2>&1)
  # Every long option, and every command (the first word of an entry under "Commands:").
  words=$(grep -oE -- '--[a-z][a-z0-9-]+' <<<"$help" | sort -u)
  words+=" "$(awk '/^Commands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }' <<<"$help")
  [ -n "$words" ] || { echo "$name: nothing found in --help"; status=1; }
  for word in $words; do
    grep -qF -- "$word" <<<"$text" || { echo "$name(1) lacks $word"; status=1; }
  done
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES EXAMPLES PERMISSIONS '"SEE ALSO"'; do
    grep -qx "\.SH $section" "$page" || { echo "$name(1) has no section $section"; status=1; }
  done
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$name(1): $warnings"; status=1; }
  fi
done
exit $status
