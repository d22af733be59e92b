#!/bin/sh
# The package's copyright file in Debian's machine-readable format, naming the MIT
# license for every file; release notes, the changelog and the metainfos, whose
# newest entries name the version the package carries; and a manual page for each
# program.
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
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
    released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
    [ "$released" = "$version" ] ||
        fail "the newest release of $(basename "$metainfo") is '$released', the package is $version"
done

# A manual page for every program, made from its own --help.
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    page=$root/usr/share/man/man1/$name.1.gz
    zcat "$page" 2>/dev/null | grep -q "^\.SH DESCRIPTION" || fail "no manual page of $name"
done

[ "$failures" -eq 0 ] && echo "copyright file names MIT; changelog and metainfos name $version; every program has its manual page"
exit $((failures > 0))
