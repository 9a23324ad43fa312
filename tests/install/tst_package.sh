#!/usr/bin/env bash
# The Debian package as lintian sees it: made from the build folder with
# cpack into a temporary folder, it must pass without an error or a warning. Skipped
# where lintian is not installed (the README's commands do not install it),
# and in builds that are not Release builds.
# Usage: tst_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd -P)
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed"
  exit 77
fi
# Packages are made from the Release build; a sanitized one is no package.
if ! grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$build/CMakeCache.txt"; then
  echo "SKIP: not a Release build"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
}
deb=$(ls "$tmp"/out/*.deb)
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1; then
  cat "$tmp/lintian" >&2
  echo "FAIL: lintian reports errors on $(basename "$deb")" >&2
  exit 1
fi
cat "$tmp/lintian"
echo "PASS: $(basename "$deb"), no lintian error or warning"
