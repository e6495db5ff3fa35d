#!/usr/bin/env bash
# Cross-builds the core, talvik-cli.exe, the window talvik.exe and their tests
# for Windows with mingw-w64 (build-win/) and runs them under wine, in a wine
# prefix of their own and on a display of their own (Xvfb): the ctest suite,
# with talvik-sim (a Linux build of it) on a pseudo-terminal that wine maps to
# COM9 for the serial port's tests and the window's end-to-end run; the
# window's layout at 120 and 144 dpi; the window's picture
# (docs/window-windows.png); talvik-cli.exe end to end; then the benchmark
# beside the Linux build's. Every wine run has a deadline of its own.
# Starts and stops its own wine server, display and simulated chip; leaves nothing running.
# Without mingw-w64, wine or Xvfb it skips, except under CI=true, where it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/ci-budget.sh
jobs=$ci_jobs
build=$root/build-win
host=$build/host

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_fonts=/usr/share/wine/fonts
ready() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x "$wine" ] && [ -x "$wineserver" ] &&
    command -v xvfb-run >/dev/null && [ -d "$wine_fonts" ]
}
if ! ready; then
  scripts/install-deps.sh || true
fi
if ! ready; then
  ci_cannot test-windows "mingw-w64 (posix threads), wine64, Xvfb or wine's fonts are missing (scripts/install-deps.sh installs them)"
fi
# The window's tests need a display: the whole run goes on one of its own.
if [ -z "${TALVIK_WINDOWS_DISPLAY:-}" ]; then
  TALVIK_WINDOWS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and there is no network to fetch them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# One server for the whole run (the build lists the tests by running them),
# so each process starts in tens of milliseconds; the prefix is made once, first.
mkdir -p "$WINEPREFIX"
"$wineserver" -p >/dev/null 2>&1
"$wine" wineboot --init >/dev/null 2>&1 || true
# With no window manager every closing window waits seconds unless wine manages
# none; a crash must not open a dialog nobody answers; "MS Shell Dlg" and the
# caption buttons need wine's own fonts, which Debian's wine does not find.
# The screen's resolution starts at 96 dpi.
cat >"$work/prefix.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060
REG
timeout 60 "$wine" regedit /S "$work/prefix.reg" >/dev/null 2>&1
cp "$wine_fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

echo "-- cross build (build-win)"
# Release: without debug information the static executables link in a fraction of the time.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTALVIK_BUILD_GUI=ON -DTALVIK_BUILD_TESTS=ON -DTALVIK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The Linux chip and benchmark: from the plain build where scripts/test.sh made one.
if [ -f "$root/build/CMakeCache.txt" ]; then
  host=$root/build
else
  cmake -S . -B "$host" -G Ninja -DTALVIK_BUILD_GUI=OFF -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=ON >/dev/null
fi
echo "-- the Linux chip and benchmark ($host)"
cmake --build "$host" -j "$jobs" --target talvik-sim talvik-cli bench_inprocess bench_report

# The chip on COM9: a memory read is never answered, and the first clear
# preparation pulls the line (SerialPortTest.cpp relies on both).
com="$WINEPREFIX/dosdevices/com9"
"$host/sim/talvik-sim" --link "$com" --restore-delay 2 \
  --fault noanswer:opcode=0xFC09:times=-1 --fault hangup:opcode=0xFC2D:times=1 >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 1 100); do [ -L "$com" ] && break; sleep 0.05; done
[ -L "$com" ] || { echo "test-windows: talvik-sim did not start" >&2; exit 1; }

echo "-- the Windows tests under wine"
# The dump's cause is told in Windows's words ("Path not found"), which that
# test spells as Linux says it; tests/tablefile/windows checks the Windows causes.
TALVIK_TEST_COM='\\.\COM9' ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure \
  -E 'DumpEepromTest.FileThatCannotBeCreatedIsReportedAfterTheRead'

echo "-- the window's layout at 120 and 144 dpi"
# Each resolution is a process of its own: a process takes the screen's at its start.
layout_tests='WindowTest.EveryControl*:WindowTest.VerdictStaysClear*:WindowTest.VerifyPaints*'
for dpi in 120 144; do
  timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  echo "$dpi dpi:"
  timeout 120 "$wine" "$build/tests/app/windows/talvik_app_win32_tests.exe" --gtest_filter="$layout_tests" --gtest_brief=1
done
timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

echo "-- the window's picture (docs/window-windows.png)"
timeout 60 "$wine" "$build/app/win32/talvik.exe" --simulate --screenshot "Z:$work/window.bmp"
convert "$work/window.bmp" "$root/docs/window-windows.png"

echo "-- talvik-cli.exe end to end"
cli() { timeout 60 "$wine" "$build/cli/talvik-cli.exe" "$@"; }
passed=0
failed=0
expect() { # expect NAME STATUS COMMAND...: the exit status of the command
  local name=$1 want=$2; shift 2
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" = "$want" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED $name: exit $got, expected $want"; cat "$work/out" "$work/err"; fi
}
contains() { # contains NAME FILE TEXT
  if grep -qF -- "$3" "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED $1: no '$3' in"; cat "$2"; fi
}
# At its start talvik-cli.exe loads the system's core libraries only; the
# digest's bcrypt.dll is opened when a unit takes one.
imports=$(x86_64-w64-mingw32-objdump -p "$build/cli/talvik-cli.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
if [ "$imports" = "advapi32.dll kernel32.dll msvcrt.dll " ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED talvik-cli.exe loads at start: $imports"; fi
table=$work/table.txt
expect "read on the built-in chip" 0 cli --simulate read-eeprom 0 10
contains "read prints the bytes" "$work/out" "C0FFEE123456"
# Wine's drive Z: is the Linux root.
expect "dump" 0 cli --simulate --size 1K dump "Z:$table"
expect "verify against its own dump" 0 cli --simulate --size 1K verify "Z:$table"
# The first byte of the listing changed: the chip's is 0xC0.
sed -i '0,/C0 FF EE/s//00 FF EE/' "$table"
expect "a changed table is a mismatch" 3 cli --simulate --size 1K verify "Z:$table"
expect "write-table without a Yes is declined" 4 cli --simulate write-table "Z:$table"
expect "a bad address is refused" 2 cli --simulate read-eeprom XYZ 10
expect "no link named" 2 cli read-eeprom 0 10
expect "a port that no system list names" 2 cli --port COM77 read-eeprom 0 10
contains "an unlisted port is refused with the open's words" "$work/err" "\\.\COM77 cannot be opened"
expect "no driver" 1 cli --usb read-eeprom 0 10
contains "no driver says so" "$work/err" "No Bluetooth hardware detected!!"
expect "json" 0 cli --simulate --json read-eeprom 0 4
contains "json carries the data" "$work/out" '"C0FFEE12"'
expect "the COM port through the wine prefix" 0 cli --port '\\.\COM9' read-eeprom 0 4
contains "the COM port's data" "$work/out" "C0FFEE12"
expect "the COM port by its name alone, listed or not" 0 cli --port COM9 read-eeprom 0 4
contains "the named port's data" "$work/out" "C0FFEE12"
expect "trace" 0 cli --simulate --trace "Z:$work/trace.btsnoop" read-eeprom 0 10
if command -v tshark >/dev/null; then
  expect "tshark reads the trace" 0 tshark -r "$work/trace.btsnoop" -V
  contains "the trace holds the read's opcode" "$work/out" "0xfc29"
  contains "the trace holds its answer" "$work/out" "Command Complete"
  contains "the trace holds what was sent" "$work/out" "Sent"
  contains "the trace holds what came back" "$work/out" "Rcvd"
elif [ "${CI:-}" = true ]; then
  echo "tshark is needed to check the trace" >&2; failed=$((failed + 1))
fi
# The line's report on the log that program wrote, a line torn after it, and the pool file.
pool=$work/line.pool
printf 'first 00:1A:7D:10:00:00\nlast 00:1A:7D:10:00:09\n' >"$pool"
expect "program a unit from the pool file" 0 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$pool" --log "Z:$work/units.jsonl" --station W
printf '{"time":"2026-12-24T08:00' >>"$work/units.jsonl"
expect "report on the log and the pool" 0 cli report "Z:$work/units.jsonl" "Z:$pool" --html "Z:$work/line.html"
contains "the report counts the unit" "$work/out" "Units 1,"
contains "the report tells what is left" "$work/out" "1 handed, 9 left of 10"
contains "the report passes over the torn line" "$work/out" "1 line passed over"
contains "the page holds the figures" "$work/line.html" "addresses left"
# The production line's files: a pool, its state and lock beside it, a record log.
printf 'first 00:1A:7D:10:00:00\nlast 00:1A:7D:10:00:09\n' >"$work/station.pool"
expect "program with a pool, a name and a log" 0 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/station.pool" --name 'HS-%u' --log "Z:$work/station.jsonl" --station W
contains "the record names the address" "$work/station.jsonl" '"addressAfter":"00:1A:7D:10:00:00"'
contains "the record names the name" "$work/station.jsonl" '"name":"HS-1"'
contains "the state counts the address" "$work/station.pool.state" 'handed 1'
contains "the record holds the table's digest" "$work/station.jsonl" "\"tableSha256\":\"$(sha256sum "$table" | cut -c1-64)\""
expect "the log on the pool's state is refused" 2 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/station.pool" --log "Z:$work/station.pool.state"
expect "a control character in the name is refused" 2 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/station.pool" --name "$(printf 'HS\t%%u')"
# The name's bytes are the template's UTF-8 on both systems, not the ANSI code page's.
LC_ALL=C.UTF-8 expect "a name template beyond ASCII" 0 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/station.pool" --name 'ÄÖÜ%u' --log "Z:$work/station.jsonl"
contains "the record holds the name in UTF-8" "$work/station.jsonl" '"name":"ÄÖÜ2"'
# Windows keeps these names for devices in every folder: nothing may be written to them.
expect "a dump to aux.txt is refused" 2 cli --simulate --size 1K dump "Z:$work/aux.txt"
contains "the dump's refusal names the device" "$work/err" "names a device of the system"
expect "a log on NUL is refused" 2 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/station.pool" --log "Z:$work/nul"
expect "a pool on COM1.pool is refused" 2 cli --simulate --size 1K program --yes --table "Z:$table" \
  --address-pool "Z:$work/com1.pool"

echo "-- the installer: installed, run and removed under wine"
msi=$(scripts/package-windows.sh "$build")
installed="$WINEPREFIX/drive_c/Program Files/Talvik"
expect "msiexec installs" 0 timeout 120 "$wine" msiexec /i "Z:$msi" /qn
for file in talvik.exe talvik-cli.exe README.md LICENSE docs/cli.md; do
  if [ -f "$installed/$file" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED the installer puts $file in Program Files\Talvik"; fi
done
if find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Talvik.lnk' | grep -q .; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED no Start-menu shortcut"; fi
expect "the installed talvik-cli.exe --version" 0 timeout 60 "$wine" "C:\\Program Files\\Talvik\\talvik-cli.exe" --version
contains "its version" "$work/out" "talvik-cli $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
expect "the installed talvik-cli.exe reads the simulated chip" 0 \
  timeout 60 "$wine" "C:\\Program Files\\Talvik\\talvik-cli.exe" --simulate read-eeprom 0 10
contains "the read's bytes" "$work/out" "C0FFEE123456"
# The window made and shown: its picture is taken from the screen and it ends.
expect "the installed talvik.exe shows its window" 0 \
  timeout 60 "$wine" "C:\\Program Files\\Talvik\\talvik.exe" --simulate --screenshot "Z:$work/installed.bmp"
if [ -s "$work/installed.bmp" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED the installed window was not seen"; fi
expect "msiexec removes it" 0 timeout 120 "$wine" msiexec /x "Z:$msi" /qn
if [ ! -e "$installed" ] || [ -z "$(ls -A "$installed")" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAILED left in Program Files\Talvik:"; ls -R "$installed"; fi

echo "talvik-cli.exe, talvik.exe and the installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

echo "-- benchmark: the same runs on Linux and under wine"
echo "Linux:"
"$host/bench/inprocess/bench_inprocess"
echo "Windows build under wine:"
timeout 300 "$wine" "$build/bench/inprocess/bench_inprocess.exe"
echo "The report of 100,000 units, Linux, then the Windows build under wine:"
"$host/bench/report/bench_report"
timeout 300 "$wine" "$build/bench/report/bench_report.exe"
