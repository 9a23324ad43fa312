#!/usr/bin/env bash
# Fresh-process figures of the record parsers: writes the generated 24-hour
# records (levels with one and with two decimals), then loads each one RUNS
# times, every time in a new process (bench_record_load), and prints the
# medians: load time, MB/s, the whole process's time, the process's peak
# memory and the part of it the load added, each against the file size. With
# python3-pandas installed it also times pandas.read_csv on the same SLM and
# octave files in the same run, each a whole process as well, for scale.
# ONE=1 adds the one-thread load of every file.
#
#   BUILD_DIR=build RUNS=7 bench/record_load_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
RUNS=${RUNS:-7}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
"$BUILD/bench/bench_record_parsers" --write "$DIR"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Whole-process wall seconds and peak KB of a command, one "s kb" line.
whole() { /usr/bin/time -f "%e %M" -o "$DIR/time" "$@" >/dev/null && cat "$DIR/time"; }
# The median of field $1 (by position) of the load lines.
field() { awk -v f="$1" '{ gsub(/[();]/, " "); print $f }' "$DIR/load" | median; }

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
pandas=0
/usr/bin/python3 -c "import pandas" 2>/dev/null && pandas=1
for file in "$DIR"/*.tsv; do
  base=$(basename "$file" .tsv)
  kind=${base%_2}
  decimals=1
  [ "$kind" != "$base" ] && decimals=2
  : >"$DIR/load" && : >"$DIR/proc" && : >"$DIR/pandas" && : >"$DIR/one"
  for _ in $(seq "$RUNS"); do
    "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$DIR/load"
    whole "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$DIR/proc"
    if [ "${ONE:-0}" = 1 ]; then
      "$BUILD/bench/bench_record_load" "$kind" "$file" one | awk '{ print $2 }' >>"$DIR/one"
    fi
    if [ $pandas = 1 ] && [ "$kind" != statistics ] && [ "$kind" != fft ]; then
      whole /usr/bin/python3 bench/pandas_read_record.py "$file" >>"$DIR/pandas"
    fi
  done
  # Fields: 1 kind, 2 ms, 5 file MB, 7 MB/s, 11 peak MB, 13 peak x file, 20 grown MB, 22 grown x file.
  proc=$(awk '{ print $1 * 1000 }' "$DIR/proc" | median)
  line="$kind, $decimals decimal(s): file $(field 5) MB, load $(field 2) ms ($(field 7) MB/s), whole process"
  line="$line $proc ms; process peak $(field 11) MB ($(field 13) x file), grown by the load $(field 20) MB"
  line="$line ($(field 22) x file)"
  if [ -s "$DIR/one" ]; then
    line="$line; one thread $(median <"$DIR/one") ms"
  fi
  if [ -s "$DIR/pandas" ]; then
    pd=$(awk '{ print $1 * 1000 }' "$DIR/pandas" | median)
    line="$line; pandas.read_csv whole process $pd ms, ratio $(awk -v a="$proc" -v b="$pd" 'BEGIN { printf "%.2f", a / b }')"
  fi
  echo "$line"
done
echo "gap records (10 rows, 31-day pause):"
"$BUILD/bench/bench_record_gap" slm
"$BUILD/bench/bench_record_gap" statistic
