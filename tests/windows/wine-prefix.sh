# Sourced by the scripts that run Wine: its settings, and how a prefix is taken away.

# No Mono or Gecko to install; no debugger that would wait for a user after a crash;
# no menu entries or file types written into the desktop of whoever runs the tests.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# remove_prefix PREFIX: ends every Wine process of the prefix and deletes it.
# Killing the prefix's wineserver ends its processes with it, but for one that was
# still starting (rpcss.exe, in a session of its own): that one never hears that its
# server went, and would hold the caller's output open for ever. Every process
# started in the prefix carries the prefix in its environment.
# The server is gone before the folder is. Wine names a prefix's server directory
# by the folder's device and inode, and the file system hands the inode of a folder
# just removed to the next one made, the next test's prefix: a server still there
# would serve that test's program with this prefix's devices, going away as they
# are (opening Wine's network driver then fails with "Socket Error # 2" while the
# program lists the interfaces). --kill gives up after 10 s with a SIGKILL that it
# does not wait for; --wait waits.
remove_prefix() {
  WINEPREFIX=$1 "$wineserver" --kill 2>/dev/null || true
  WINEPREFIX=$1 "$wineserver" --wait 2>/dev/null || true
  left=$(env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
  # shellcheck disable=SC2086
  [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  rm -rf "$1"
}
