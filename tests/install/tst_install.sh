#!/usr/bin/env bash
# The installed program: installs the build folder into a temporary prefix,
# checks the desktop entry (also for a prefix of odd characters), icons,
# metainfo, manual page and font links there, then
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
  share/doc/tarvik/copyright share/doc/tarvik/changelog.gz share/man/man1/tarvik.1.gz; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# A PNG's IHDR holds its width and height as big-endian words at byte 16.
size=$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/$id.png" | tr -s ' ')
[ "$size" = " 0 0 1 0 0 0 1 0" ] || fail "the bitmap icon is not 256 x 256 ($size)"

# The fonts are links to Debian's files, not copies.
for pair in msyh.ttf:/usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
  ui_latin.ttf:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  link=$prefix/share/tarvik/fonts/${pair%%:*}
  [ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "${pair#*:}")" ] ||
    fail "${pair%%:*} is not a link to ${pair#*:}"
done
gzip -t "$prefix/share/man/man1/tarvik.1.gz" 2>/dev/null || fail "no readable manual page"
if command -v man >/dev/null; then
  man --warnings -l "$prefix/share/man/man1/tarvik.1.gz" 2>"$tmp/man" >/dev/null || fail "man cannot show the page"
  [ ! -s "$tmp/man" ] || { cat "$tmp/man" >&2; fail "the manual page has warnings"; }
fi

# What the desktop entry's Exec runs: its string escapes undone, then the
# quoting of its one argument and the doubled percent signs.
exec_of() {
  python3 - "$1" <<'PY'
import sys
value = next(l for l in open(sys.argv[1], encoding="utf-8").read().split("\n") if l.startswith("Exec="))[5:]
plain, i = "", 0
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
while i < len(value):
    if value[i] == "\\" and value[i + 1:i + 2] in escapes:
        plain += escapes[value[i + 1]]
        i += 2
    else:
        plain += value[i]
        i += 1
reserved = " \t\n\"'\\><~|&;$*?#()`"
if plain.startswith('"'):
    if len(plain) < 2 or not plain.endswith('"'):
        sys.exit("unclosed quote")
    body, arg, i = plain[1:-1], "", 0
    while i < len(body):
        if body[i] == "\\" and body[i + 1:i + 2] in '"`$\\':
            arg += body[i + 1]
            i += 2
        elif body[i] in '"`$\\':
            sys.exit("unescaped %r inside quotes" % body[i])
        else:
            arg += body[i]
            i += 1
elif any(c in plain for c in reserved):
    sys.exit("a reserved character outside quotes")
else:
    arg = plain
out, i = "", 0
while i < len(arg):
    if arg[i] == "%":
        if arg[i + 1:i + 2] != "%":
            sys.exit("a field code in the path")
        i += 1
    out += arg[i]
    i += 1
sys.stdout.write(out)
PY
}
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
# The menu entry must start the installed binary, the prefix being off the PATH.
exec_path=$(exec_of "$prefix/share/applications/$id.desktop") || fail "the desktop entry's Exec does not read"
[ "$exec_path" = "$prefix/bin/tarvik" ] || fail "the desktop entry starts '$exec_path', not $prefix/bin/tarvik"
# Any prefix: one that holds the characters the entry's rules treat apart
# (all but the backslash, which CMake's install takes for a separator).
odd="$tmp/odd pre%fix \$HOME \"q\" 'a' \`b\` ;&|<>~*?#()"
cmake --install "$build" --prefix "$odd" >/dev/null || fail "cmake --install into '$odd'"
desktop-file-validate "$odd/share/applications/$id.desktop" || fail "desktop-file-validate with the prefix '$odd'"
exec_path=$(exec_of "$odd/share/applications/$id.desktop") || fail "the desktop entry's Exec does not read for '$odd'"
[ "$exec_path" = "$odd/bin/tarvik" ] || fail "the desktop entry starts '$exec_path', not $odd/bin/tarvik"
[ -x "$exec_path" ] || fail "no program at '$exec_path'"
rm -rf "$odd"
# Every shipped file once: no asset is a byte copy of another.
dups=$(find "$prefix/share/tarvik" -type f -size +64k -exec md5sum {} + | sort | uniq -w32 -D)
[ -z "$dups" ] || fail "files shipped twice: $dups"
# The program's own licence is named by Debian's own copy of its text.
grep -qF "/usr/share/common-licenses/GPL-3" "$prefix/share/doc/tarvik/copyright" ||
  fail "copyright does not point to common-licenses/GPL-3"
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

# The menu entry's StartupWMClass is the class of the window the program
# shows, so a desktop ties the window to its entry.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$id.desktop")
[ -n "$wmclass" ] || fail "the desktop entry has no StartupWMClass"
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
  env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$tmp/run" TZ=UTC LOG="$tmp/x11.log" \
    QT_LOGGING_RULES="tarvik.*.info=true" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
    xvfb-run -a sh -c '
      "$0" >"$LOG" 2>&1 &
      pid=$!
      for _ in $(seq 1 600); do grep -q "window shown" "$LOG" && break; sleep 0.1; done
      for w in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) .*/\1/p"); do
        xprop -id "$w" WM_CLASS
      done
      kill -TERM "$pid"; wait "$pid"' "$prefix/bin/tarvik" >"$tmp/wmclass" 2>&1 || true
  if grep -q "window shown" "$tmp/x11.log" 2>/dev/null; then
    grep -qF ", \"$wmclass\"" "$tmp/wmclass" || { cat "$tmp/wmclass" >&2; fail "no window of class $wmclass"; }
  else
    echo "note: no X server could be started; the window's class was not checked"
  fi
fi
echo "PASS: installed into $prefix, $pictures pictures drawn"
