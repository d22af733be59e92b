#!/bin/sh
# The package's desktop entries and AppStream metainfo, as a desktop and a software
# centre read them: one of each for every window program, all valid; each metainfo
# launches its entry, each entry starts a program of the package, and its icon is in
# the package's icon theme, drawn and at every fixed size.
# Usage: desktop_test.sh PACKAGE.deb
set -u
. "$(dirname "$0")/unpacked_package.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The windows by their desktop id, and the program each starts.
windows='io.github.zenvarwifi.FirmwareLoader zenvar-loader
io.github.zenvarwifi.FlashingStation zenvar-station'

applications=$root/usr/share/applications
icons=$root/usr/share/icons/hicolor
entries=$(find "$applications" -name '*.desktop' 2>/dev/null | sort)
expected=$(echo "$windows" | while read -r id program; do echo "$applications/$id.desktop"; done | sort)
[ "$entries" = "$expected" ] || fail "expected the desktop entries $expected, found: $entries"
echo "$windows" | while read -r id program; do
    entry=$applications/$id.desktop
    [ -f "$entry" ] || { echo "FAIL: no desktop entry $id.desktop"; continue; }
    desktop-file-validate "$entry" || echo "FAIL: desktop-file-validate: $entry"
    [ "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")" = "$program" ] || echo "FAIL: $id.desktop does not start $program"
    [ -x "$root/usr/bin/$program" ] || echo "FAIL: $program is not a program of the package"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = "$program" ] || echo "FAIL: $id.desktop does not show the icon $program"
    [ -f "$icons/scalable/apps/$program.svg" ] || echo "FAIL: no drawing of the icon $program"
    for size in 16 22 24 32 48 64 128 256; do
        [ -f "$icons/${size}x$size/apps/$program.png" ] || echo "FAIL: no icon $program at $size pixels"
    done
    metainfo=$root/usr/share/metainfo/$id.metainfo.xml
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" 2>/dev/null ||
        echo "FAIL: no metainfo $id.metainfo.xml that launches $id.desktop"
done >"$root/windows.out"
cat "$root/windows.out"
failures=$((failures + $(grep -c '^FAIL' "$root/windows.out")))

appstreamcli validate-tree --strict --no-net "$root" || fail "appstreamcli validate-tree"
# What the distribution's metadata generator does: it fails a window without an icon.
catalog=$(mktemp -d)
appstreamcli compose --no-net --print-report=full --origin=zenvar-loader \
    --result-root="$catalog" "$root" || fail "appstreamcli compose"
rm -rf "$catalog"

[ "$failures" -eq 0 ] && echo "desktop entries and metainfo valid, the icons found"
exit $((failures > 0))
