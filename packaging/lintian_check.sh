#!/bin/sh
# Makes the .deb of a build folder into a folder of its own and has lintian
# check it: any tag fails, from an error down to an informational or
# pedantic one.
#   packaging/lintian_check.sh CPACK BUILD_DIR
set -eu
cpack="$1"
build="$2"
out="$build/lintian-deb"
rm -rf "$out"
(cd "$build" && "$cpack" -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/perch_*.deb)"
lintian --info --display-info --pedantic --fail-on error,warning,info,pedantic "$deb"
