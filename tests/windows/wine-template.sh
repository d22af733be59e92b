#!/bin/sh
# wine-template.sh TEMPLATE [PREFIX]: makes the Wine prefix TEMPLATE unless it is there
# (once, even when several tests ask at the same time), then PREFIX, a copy of it.
# A copy of its own gives each test a wineserver of its own.
set -eu
template=$1
. "$(dirname "$0")/wine-prefix.sh"
mkdir -p "$(dirname "$template")"
(
  flock 9
  if [ ! -f "$template/system.reg" ]; then
    # Made beside it and moved into place once whole, so that a run that dies on the
    # way leaves no half-made template. The first start makes the prefix (a message
    # about syswow64\rundll32.exe is harmless); the server writes the registry as it ends.
    rm -rf "$template" "$template.part"
    WINEPREFIX=$template.part "$wine" wineboot --init >/dev/null 2>&1
    WINEPREFIX=$template.part "$wineserver" --wait
    mv "$template.part" "$template"
  fi
) 9>"$template.lock"
[ $# -ge 2 ] || exit 0
prefix=$2

# Hard links, as a prefix is hundreds of megabytes, except for the registry files,
# which Wine rewrites in place: linked, every run would write into the template.
cp -al "$template/." "$prefix/"
for registry in "$prefix"/*.reg; do
  cp --remove-destination "$template/$(basename "$registry")" "$registry"
done
