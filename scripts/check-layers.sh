#!/usr/bin/env bash
# Fails when a folder includes one above it, when a file outside a folder
# includes that folder's linux/ or windows/ adapters, or when a build file
# compiles a source of another folder by path. Bottom up: operator; link and ports;
# device and tablefile; procedures; production; then the front ends app and cli. The
# simulated chip includes none of them (only the version stamp); simport/,
# which serves it on a line inside the process, joins it to the link for the
# front ends. The benchmarks use no test helpers.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders each folder may include besides its own; the version stamp is everyone's.
declare -A may=(
  [version]=""
  [operator]="version"
  [link]="operator version"
  [ports]="operator version"
  [device]="link operator version"
  [tablefile]="operator version"
  [procedures]="device tablefile link operator version"
  [production]="procedures device tablefile ports link operator version"
  [app]="simport production procedures device tablefile ports link operator sim version"
  [cli]="simport production procedures device tablefile ports link operator sim version"
  [sim]="version"
  [simport]="link sim operator version"
  [bench]="simport production procedures device tablefile ports link operator sim version"
)

faults=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    used=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ "$used" = "$folder" ] && continue
    case " ${may[$folder]} " in *" $used "*) continue ;; esac
    echo "$file:$line: $folder/ may not include $used/: $text"
    faults=$((faults + 1))
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done

# A folder's linux/ and windows/ adapters are its own: other folders reach them
# through the portable header beside them. Only a test or a benchmark of an
# adapter, itself in a folder of that platform (tests/link/linux/), includes one.
while IFS=: read -r file line text; do
  included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
  owner=$(sed -E 's#^(.*)/(linux|windows)/.*#\1#' <<<"$included")
  platform=$(sed -E 's#^.*/(linux|windows)/.*#\1#' <<<"$included")
  file=${file#./}
  case "$file" in "$owner"/*) continue ;; esac
  case "$file" in tests/*/"$platform"/* | bench/*/"$platform"/*) continue ;; esac
  echo "$file:$line: only $owner/ includes its $platform/ adapters: $text"
  faults=$((faults + 1))
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/(linux|windows)/' . \
  --include='*.h' --include='*.cpp' --exclude-dir='build*' --exclude-dir=.git || true)

# Each folder builds its own files; shared code is a library it links.
while IFS=: read -r file line text; do
  echo "$file:$line: compiles another folder's file by path: $text"
  faults=$((faults + 1))
done < <(grep -rnE '(\$\{CMAKE_SOURCE_DIR\}|\.\./)[^ )]*\.(cpp|c)\b' --include=CMakeLists.txt . | grep -v '^\./build' || true)

if [ "$faults" -gt 0 ]; then
  echo "layers: $faults include(s) or build line(s) point the wrong way"
  exit 1
fi
echo "layers: every include points down"
