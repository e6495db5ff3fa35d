#!/usr/bin/env bash
# The bash completion of talvik-cli, loaded as bash-completion loads it and
# asked as bash asks it.  completion_test.sh COMPLETION_SCRIPT PROGRAM_DIR
set -u
script=$1
PATH=$2:$PATH
source "$script" || { echo "the completion does not load"; exit 1; }
complete -p talvik-cli >/dev/null || { echo "no completion for talvik-cli"; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/table.txt" "$folder/chip.img"

status=0
# Completes LINE (a trailing blank starts a new word; "=" stands as a word of
# its own, as bash splits it) and answers the offers, one per line.
offers() {
  local split=${1//=/ = }
  COMP_WORDS=($split)
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1 COMP_POINT=${#1}
  COMPREPLY=()
  _talvik_cli
  printf '%s\n' "${COMPREPLY[@]}"
}
# expect LINE WORD...: every WORD is offered.
expect() {
  local line=$1; shift
  local got; got=$(offers "$line")
  for word in "$@"; do
    grep -qxF -- "$word" <<<"$got" || { echo "'$line' does not offer $word: $(echo $got)"; status=1; }
  done
}
# expect_only LINE WORD...: exactly these are offered.
expect_only() {
  local line=$1; shift
  local got; got=$(offers "$line" | sort | xargs)
  local want; want=$(printf '%s\n' "$@" | sort | xargs)
  [ "$got" = "$want" ] || { echo "'$line' offers '$got', not '$want'"; status=1; }
}

expect "talvik-cli " ports read-eeprom write-eeprom read-memory write-memory change-name verify \
  write-table dump restore-defaults clear-lower-3k info program pool
expect_only "talvik-cli read-" read-eeprom read-memory
expect "talvik-cli --" --port --baud --usb --hci --size --yes --trace --json --simulate --version
expect_only "talvik-cli --si" --simulate --size
expect "talvik-cli --baud " 2400 9600 115200 921600 1000000 4000000
expect_only "talvik-cli --baud 1152" 115200
expect_only "talvik-cli --size " 1K 2K 4K 8K 16K 32K 64K
expect_only "talvik-cli --simulate --size 4K write-table --ver" --verify --version
expect_only "talvik-cli verify --a" --all
expect_only "talvik-cli --simulate write-eeprom --no" --no-verify
expect_only "talvik-cli --simulate restore-defaults " 512 1024
expect_only "talvik-cli --simulate verify $folder/ta" "$folder/table.txt"
expect_only "talvik-cli --trace $folder/ch" "$folder/chip.img"
expect_only "talvik-cli --size 1K dump $folder/t" "$folder/table.txt"
expect_only "talvik-cli --simulate=$folder/c" "$folder/chip.img"
(cd "$folder" && expect_only "talvik-cli --simulate=" chip.img table.txt && exit $status) || status=1
# A command's option with a value takes files when the value is one.
expect_only "talvik-cli --simulate program --table $folder/ta" "$folder/table.txt"
# Also the options on the wrapped lines of the command's synopsis.
expect "talvik-cli --simulate program --" --table --address-pool --log --retries --station --yes --port
# "pool" takes a pool file, or the subcommand create.
(cd "$folder" && expect "talvik-cli pool " create table.txt && exit $status) || status=1
expect_only "talvik-cli pool cr" create
# Nothing to offer for hexadecimal fields, nor after the last argument.
expect_only "talvik-cli --simulate read-eeprom "
expect_only "talvik-cli --simulate verify $folder/table.txt "
# --port offers the names `ports` lists (each line's first field).
ports=$(talvik-cli ports | cut -f1)
# shellcheck disable=SC2086
expect_only "talvik-cli --port " $ports
# In any case, as the tool takes them.
for port in $ports; do
  [[ $port == -* ]] && continue
  typed=${port:0:2}
  expect "talvik-cli --port ${typed,,}" "$port"
  break
done
exit $status
