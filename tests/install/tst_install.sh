#!/usr/bin/env bash
# The installed program: installs the build folder into a temporary prefix,
# checks the desktop entry, icons, metainfo and font licences there, then
# starts the installed binary offscreen with a fresh HOME. It must draw its
# window with the pictures and fonts of the prefix (never those of the build
# folder), write its settings, and end cleanly on SIGTERM.
# Usage: tst_install.sh BUILD_DIR
set -euo pipefail
build=$1
id=com.morvane.Tarvik
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$tmp/log" ] && sed 's/^/  | /' "$tmp/log" >&2
  exit 1
}

prefix=$(cd "$tmp" && pwd -P)/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"

for f in bin/tarvik \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/256x256/apps/$id.png \
  share/tarvik/icons/tarvik.svg share/tarvik/images/pdf_logo.png \
  share/tarvik/fonts/ui_latin.ttf share/tarvik/fonts/msyh.ttf \
  share/tarvik/fonts/fonts-wqy-microhei.copyright share/tarvik/fonts/fonts-dejavu-core.copyright \
  share/doc/tarvik/copyright share/doc/tarvik/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# A PNG's IHDR holds its width and height as big-endian words at byte 16.
size=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/$id.png" | tr -s ' ')
[ "$size" = " 0 0 1 0 0 0 1 0" ] || fail "the bitmap icon is not 256 x 256 ($size)"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# The menu entry must start the installed binary, the prefix being off the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$id.desktop")
[ "$exec_line" = "$prefix/bin/tarvik" ] || fail "the desktop entry starts '$exec_line', not $prefix/bin/tarvik"
# Every shipped file once: no asset is a byte copy of another.
dups=$(find "$prefix/share/tarvik" -type f -size +64k -exec md5sum {} + | sort | uniq -w32 -D)
[ -z "$dups" ] || fail "files shipped twice: $dups"
copyright=$prefix/share/doc/tarvik/copyright
for f in fonts/msyh.ttf fonts/ui_latin.ttf; do
  grep -qF "Files: usr/share/tarvik/$f" "$copyright" || fail "copyright does not cover $f"
done
# The GPL is named by Debian's own copy of its text, and every licence
# paragraph is there whole, each name once.
grep -qF "/usr/share/common-licenses/GPL-3" "$copyright" || fail "copyright does not point to common-licenses/GPL-3"
paragraph() { awk -v name="License: $2" '$0 == name {on = 1} on && $0 == "" {exit} on' "$1"; }
for licence in "GPL-3+ with Font exception" "Apache-2.0"; do
  [ "$(paragraph "$copyright" "$licence")" = "$(paragraph /usr/share/doc/fonts-wqy-microhei/copyright "$licence")" ] ||
    fail "the licence paragraph '$licence' is not the font's own"
done
names=$(awk 'prev == "" && /^License: / {print} {prev = $0}' "$copyright" | sort | uniq -d)
[ -z "$names" ] || fail "licence paragraphs given twice: $names"
# The changelog of a native package, its newest entry the version built.
changelog=$prefix/share/doc/tarvik/changelog.gz
gzip -t "$changelog" 2>/dev/null || fail "no readable changelog.gz"
version=$(sed -n 's/^project(Tarvik VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
zcat "$changelog" | head -1 | grep -q "^tarvik ($version) " || fail "the changelog does not begin with $version"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$tmp/appstream" 2>&1 ||
  { cat "$tmp/appstream" >&2; fail "appstreamcli validate"; }

home=$tmp/home
mkdir -p "$home" "$tmp/run"
chmod 700 "$tmp/run"
env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$tmp/run" TZ=UTC QT_QPA_PLATFORM=offscreen \
  QT_LOGGING_RULES="tarvik.*.info=true" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
  ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  "$prefix/bin/tarvik" >"$tmp/log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "window shown" "$tmp/log" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.1
done
grep -q "window shown" "$tmp/log" || fail "no window within a minute"
sleep 1 # the first frame's ready steps
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"

grep -qF "assets from $prefix/share/tarvik" "$tmp/log" || fail "assets not taken from the prefix"
for font in msyh.ttf ui_latin.ttf; do
  grep -qF "font $prefix/share/tarvik/fonts/$font: " "$tmp/log" || fail "font $font not loaded from the prefix"
done
pictures=$(sed -n 's/.*window shown at [0-9]*x[0-9]* with \([0-9]*\) pictures.*/\1/p' "$tmp/log")
[ "${pictures:-0}" -gt 0 ] || fail "the window shows no pictures"
if grep -E "missing from|not loaded" "$tmp/log"; then fail "an asset is missing"; fi
if grep -qF "$(cd "$build" && pwd -P)" "$tmp/log"; then fail "the build folder is named in the log"; fi

data=$home/.local/share/MORVANE/Tarvik
[ -s "$data/usrConfig.cfg" ] || fail "no settings file in $data"
[ -s "$data/realCfg.json" ] || fail "no live view configurations in $data"
echo "PASS: installed into $prefix, $pictures pictures drawn"
