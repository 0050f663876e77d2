#!/bin/sh
# Removes what `cmake --install BUILD_DIR` put in place, as listed in the
# build's install_manifest.txt, then every folder that removal left empty,
# up to (not including) the install prefix. Give the same DESTDIR and
# --prefix as the install did.
#
#   tools/packaging/uninstall.sh BUILD_DIR [--prefix DIR]
#
# The player's own files (progress, photos, the log under ~/.local) are not
# touched: they belong to the player, not to the installation.
set -eu
BUILD=${1:?usage: uninstall.sh BUILD_DIR [--prefix DIR]}
MANIFEST="$BUILD/install_manifest.txt"
[ -f "$MANIFEST" ] || { echo "uninstall: no $MANIFEST (run cmake --install first)" >&2; exit 1; }
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
[ "${2:-}" = --prefix ] && PREFIX=${3:?--prefix needs a folder}
STOP=$(printf '%s' "${DESTDIR:-}$PREFIX" | sed 's:/*$::')

removed=0
while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line break
  [ -n "$file" ] || continue
  file="${DESTDIR:-}$file"  # the manifest names the files as they are once installed
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f "$file"
    removed=$((removed + 1))
  fi
  dir=$(dirname "$file")
  # rmdir stops at the first folder that still holds something.
  while [ "$dir" != "$STOP" ] && [ "$dir" != / ] && rmdir "$dir" 2>/dev/null; do
    dir=$(dirname "$dir")
  done
done <"$MANIFEST"
echo "uninstall: removed $removed files from ${STOP:-/}" >&2
