#!/bin/sh
# Makes the .deb of a build folder twice, a second apart and with no
# SOURCE_DATE_EPOCH of the caller's, and checks that the two are the same
# bytes (the changelog's date stamps every file).
#   packaging/same_deb.sh CPACK BUILD_DIR
set -eu
cpack="$1"
build="$2"
unset SOURCE_DATE_EPOCH
sums=""
for n in 1 2; do
  out="$build/same-deb-$n"
  rm -rf "$out"
  (cd "$build" && "$cpack" -G DEB -B "$out" >/dev/null)
  sums="$sums $(sha256sum "$out"/perch_*.deb | cut -d' ' -f1)"
  [ "$n" = 2 ] || sleep 1.1
done
echo "SHA-256 of the two:$sums"
set -- $sums
[ "$1" = "$2" ]
