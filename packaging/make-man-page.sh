#!/bin/sh
# Makes a manual page from a program's own --help and --version with help2man,
# so the page's options and commands are the program's, and nothing can be
# added to the program without reaching its page.
#   make-man-page.sh HELP2MAN PROGRAM VERSION SUMMARY INCLUDE OUTPUT
set -eu
help2man=$1 program=$2 version=$3 summary=$4 include=$5 output=$6

"$help2man" --no-info --no-discard-stderr --section=1 --version-string="$version" \
  --name="$summary" --include="$include" --output="$output.tmp" "$program"

# The help's own headings become the page's sections; a command's flag (its
# line under the command's description) keeps a line of its own.
awk '
  /^\.SS "Commands:"$/ { print ".SH COMMANDS"; incommands = 1; previous = ""; next }
  /^\.SS "Exit status:"$/ { print ".SH \"EXIT STATUS\""; incommands = 0; previous = ""; next }
  /^\.S[HS] / { incommands = 0 }
  incommands && /^\\fB\\-\\-/ && previous != ".TP" { print ".br" }
  { print; previous = $0 }
' "$output.tmp" > "$output"
rm -f "$output.tmp"
