#!/bin/sh
# lintian on the package: no error and no warning. Infos are shown, not failed.
# Usage: lintian_test.sh PACKAGE.deb
set -u
package=${1:?usage: lintian_test.sh PACKAGE.deb}
lintian --fail-on error,warning --display-info --show-overrides "$package"
status=$?
[ "$status" -eq 0 ] && echo "lintian: no error, no warning"
exit "$status"
