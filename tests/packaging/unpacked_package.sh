# Sourced by the package's tests: unpacks the package given as $1 into a temporary
# root, $root, removed again when the test ends.
package=${1:?usage: $0 PACKAGE.deb ...}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root" || exit 1
