#!/bin/sh
# The package's copyright file in Debian's machine-readable format, naming the MIT
# license for every file; and release notes, the changelog and the metainfo, whose
# newest entries name the version the package carries.
# Usage: documents_test.sh PACKAGE.deb VERSION
set -u
. "$(dirname "$0")/unpacked_package.sh"
version=${2:?usage: documents_test.sh PACKAGE.deb VERSION}
doc=$root/usr/share/doc/zenvar-loader
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

copyright=$doc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not open with the machine-readable format's Format line"
grep -A 2 -x 'Files: \*' "$copyright" | grep -qx 'License: MIT' || fail "the copyright file does not put every file under MIT"
grep -qx 'License: MIT' "$copyright" && grep -q '^ Permission is hereby granted' "$copyright" ||
    fail "the copyright file lacks the MIT license's terms"

zcat "$doc/changelog.gz" >"$root/changelog" || fail "no changelog.gz"
noted=$(dpkg-parsechangelog -l "$root/changelog" -S Version)
[ "$noted" = "$version" ] || fail "the changelog's newest entry is $noted, the package is $version"
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root"/usr/share/metainfo/*.metainfo.xml | head -n 1)
[ "$released" = "$version" ] || fail "the metainfo's newest release is '$released', the package is $version"

[ "$failures" -eq 0 ] && echo "copyright file names MIT; changelog and metainfo name $version"
exit $((failures > 0))
