#!/bin/sh
# The package's desktop entry and AppStream metainfo, as a desktop and a software
# centre read them: both valid, the metainfo launches the entry, the entry starts a
# program of the package, and its icon is found in the package's icon theme.
# Usage: desktop_test.sh PACKAGE.deb
set -u
. "$(dirname "$0")/unpacked_package.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

entries=$(find "$root/usr/share/applications" -name '*.desktop' 2>/dev/null)
[ "$(echo "$entries" | grep -c .)" -eq 1 ] || fail "expected one desktop entry, found: $entries"
for entry in $entries; do
    desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$root/usr/bin/$program" ] || fail "Exec '$program' is not a program of the package"
done

appstreamcli validate-tree --strict --no-net "$root" || fail "appstreamcli validate-tree"
# What the distribution's metadata generator does: it fails a window without an icon.
catalog=$(mktemp -d)
appstreamcli compose --no-net --print-report=full --origin=zenvar-loader \
    --result-root="$catalog" "$root" || fail "appstreamcli compose"
rm -rf "$catalog"

[ "$failures" -eq 0 ] && echo "desktop entry and metainfo valid, the icon found"
exit $((failures > 0))
