#!/bin/sh
# installer_test.sh TEMPLATE SETUP.exe: installs the loader with its installer, silently,
# under Wine, into a Wine prefix of its own (a copy of TEMPLATE); starts each installed
# window (the loader's and the flashing station's) and finds it on the screen;
# uninstalls them; then installs once more with the command-line tools. Run it through
# offline.sh inside xvfb-run (network namespace with only loopback, a virtual display).
# The windows are only shown, never clicked.
set -u
template=$1 setup=$2
. "$(dirname "$0")/wine-prefix.sh"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zenvar-installer-XXXXXX")
trap 'remove_prefix "$prefix"' EXIT
"$(dirname "$0")/wine-template.sh" "$template" "$prefix" || exit 1
export WINEPREFIX=$prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# First into the default folder, then with /D into another. Wine quotes an argument
# that has a space, and the installer reads /D only unquoted: hence no space there.
folder="$prefix/drive_c/Program Files/ZenvarWiFi Firmware Loader"
windows_folder='C:\Program Files\ZenvarWiFi Firmware Loader'
other_folder="$prefix/drive_c/Zenvar"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
# Each window's title, which is the name of its Start-menu entry, and its program.
windows='ZenvarWiFi Firmware Loader:zenvar-loader.exe
Zenvar Flashing Station:zenvar-station.exe'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZenvarWiFiFirmwareLoader'

# Installs; waits for every process of the prefix, since an installer may start others.
install() {
  "$wine" "$setup" /S "$@"
  "$wineserver" -w
}

install
for file in zenvar-loader.exe zenvar-station.exe README.txt LICENSE.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "$file was not installed"
done
for file in zenvar-flash.exe zenvar-sim.exe; do
  [ ! -e "$folder/$file" ] || fail "$file was installed without being asked for"
done
while IFS=: read -r title program; do
  entry="$menu/$title.lnk"
  [ -f "$entry" ] || fail "no Start-menu entry $title"
  # A shell link keeps its target's path in the local code page or in UTF-16.
  { strings -a "$entry"; strings -a -el "$entry"; } 2>/dev/null | grep -qi "$program" ||
    fail "the Start-menu entry $title does not start $program"
done <<EOF
$windows
EOF
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no entry among the installed programs"

# The installed windows come up.
while IFS=: read -r title program; do
  "$wine" "$windows_folder\\$program" </dev/null &
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" </dev/null | head -n1)
  [ -n "$window" ] || fail "the installed $program did not come up"
  "$wineserver" -k
  "$wineserver" -w
done <<EOF
$windows
EOF

# The uninstaller copies itself away and runs from there; wait for it to end.
"$wine" "$windows_folder\\Uninstall.exe" /S
"$wineserver" -w
[ ! -e "$folder" ] || fail "the uninstaller left $(ls "$folder" | tr '\n' ' ')"
while IFS=: read -r title program; do
  [ ! -e "$menu/$title.lnk" ] || fail "the uninstaller left the Start-menu entry $title"
done <<EOF
$windows
EOF
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the entry among the installed programs"

install /COMMANDLINE '/D=C:\Zenvar'
for file in zenvar-loader.exe zenvar-station.exe zenvar-flash.exe zenvar-sim.exe; do
  [ -f "$other_folder/$file" ] || fail "$file was not installed with /COMMANDLINE"
done

[ "$failures" -eq 0 ] && echo "installed, started, uninstalled and installed with the command-line tools"
exit $((failures > 0))
