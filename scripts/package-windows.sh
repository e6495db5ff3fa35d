#!/usr/bin/env bash
# Builds the Windows installer out/talvik-VERSION-x64.msi with wixl and prints its path:
#   package-windows.sh [BUILD_DIR]   (default build-win; a cross build of talvik.exe and talvik-cli.exe)
# It puts talvik.exe and talvik-cli.exe in Program Files\Talvik with the README,
# the documents and the licence, and a Start-menu shortcut with the window's icon.
# The version is the project's one version, as the build has it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
source scripts/ci-budget.sh

if ! command -v wixl >/dev/null || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  scripts/install-deps.sh >&2 || true
fi
command -v wixl >/dev/null || { echo "package-windows.sh: wixl is missing: scripts/install-deps.sh installs it" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTALVIK_BUILD_GUI=ON -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$ci_jobs" --target talvik talvik-cli >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows.sh: $build names no project version" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build/app/win32/talvik.exe" "$build/cli/talvik-cli.exe" "$stage/"
cp app/win32/talvik.ico README.md LICENSE "$stage/"
mkdir "$stage/docs"
cp docs/* "$stage/docs/"

# One component a file, each its own key path; the documents in a folder of their own.
{
  cat <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Talvik" Language="1033" Version="$version" Manufacturer="Talvik"
           UpgradeCode="6f1d2c3e-8a4b-4c5d-9e6f-7a8b9c0d1e2f">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="Checks and programs the configuration EEPROM of a Bluetooth controller"/>
    <Media Id="1" Cabinet="talvik.cab" EmbedCab="yes"/>
    <MajorUpgrade DowngradeErrorMessage="A newer Talvik is installed."/>
    <Icon Id="talvik.ico" SourceFile="talvik.ico"/>
    <Property Id="ARPPRODUCTICON" Value="talvik.ico"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Talvik">
          <Component Id="Window" Guid="*" Win64="yes">
            <File Id="talvik.exe" Source="talvik.exe" KeyPath="yes">
              <Shortcut Id="StartMenuShortcut" Directory="ProgramMenuFolder" Name="Talvik"
                        Description="E2PROM tool" WorkingDirectory="INSTALLDIR" Icon="talvik.ico" Advertise="yes"/>
            </File>
          </Component>
          <Component Id="CommandLine" Guid="*" Win64="yes">
            <File Id="talvik_cli.exe" Source="talvik-cli.exe" KeyPath="yes"/>
          </Component>
          <Component Id="Readme" Guid="*" Win64="yes">
            <File Id="README.md" Source="README.md" KeyPath="yes"/>
          </Component>
          <Component Id="Licence" Guid="*" Win64="yes">
            <File Id="LICENSE" Source="LICENSE" KeyPath="yes"/>
          </Component>
          <Directory Id="DOCSDIR" Name="docs">
WXS
  n=0
  for doc in "$stage"/docs/*; do
    n=$((n + 1))
    echo "            <Component Id=\"Doc$n\" Guid=\"*\" Win64=\"yes\"><File Id=\"doc$n\" Source=\"docs/${doc##*/}\" KeyPath=\"yes\"/></Component>"
  done
  cat <<WXS
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder"/>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Window"/>
      <ComponentRef Id="CommandLine"/>
      <ComponentRef Id="Readme"/>
      <ComponentRef Id="Licence"/>
WXS
  for i in $(seq 1 "$n"); do echo "      <ComponentRef Id=\"Doc$i\"/>"; done
  cat <<WXS
    </Feature>
  </Product>
</Wix>
WXS
} >"$stage/talvik.wxs"

mkdir -p out
msi=$root/out/talvik-$version-x64.msi
# wixl takes the sources' names relative to where it runs.
(cd "$stage" && wixl -a x64 -o "$msi" talvik.wxs) >&2
echo "$msi"
