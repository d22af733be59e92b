#!/bin/sh
# wine-template.sh TEMPLATE PREFIX: makes the Wine prefix PREFIX, a copy of TEMPLATE,
# which it makes on first use (once, even when several tests ask at the same time).
# A copy of its own gives each test a wineserver of its own.
set -eu
template=$1 prefix=$2
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$(dirname "$template")"
(
  flock 9
  if [ ! -f "$template/system.reg" ]; then
    # The first start makes the prefix; a message about syswow64\rundll32.exe is harmless.
    WINEPREFIX=$template /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    WINEPREFIX=$template /usr/lib/wine/wineserver --kill
  fi
) 9>"$template.lock"

# Hard links, as a prefix is hundreds of megabytes, except for the registry files,
# which Wine rewrites in place: linked, every run would write into the template.
cp -al "$template/." "$prefix/"
for registry in "$prefix"/*.reg; do
  cp --remove-destination "$template/$(basename "$registry")" "$registry"
done
