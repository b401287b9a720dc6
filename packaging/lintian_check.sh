#!/bin/sh
# Makes the .deb of a build folder into a folder of its own and has lintian
# check it: any error or warning fails (informational tags are shown too).
#   packaging/lintian_check.sh CPACK BUILD_DIR
set -eu
cpack="$1"
build="$2"
out="$build/lintian-deb"
rm -rf "$out"
(cd "$build" && "$cpack" -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/perch_*.deb)"
lintian --info --display-info --pedantic --fail-on error,warning "$deb"
