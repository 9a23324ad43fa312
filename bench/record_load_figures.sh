#!/usr/bin/env bash
# Fresh-process figures of the record parsers: writes the generated 24-hour
# records, then loads each one RUNS times, every time in a new process
# (bench_record_load), and prints the median load time and peak memory. With
# python3-pandas installed it also times pandas.read_csv on the same SLM and
# octave files, each run a whole process as well, for scale.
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

pandas=0
/usr/bin/python3 -c "import pandas" 2>/dev/null && pandas=1
for kind in slm oct1 oct3 statistics fft; do
  file="$DIR/$kind.tsv"
  : >"$DIR/load" && : >"$DIR/proc" && : >"$DIR/pandas"
  for _ in $(seq "$RUNS"); do
    "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$DIR/load"
    whole "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$DIR/proc"
    if [ $pandas = 1 ] && [ "$kind" != statistics ] && [ "$kind" != fft ]; then
      whole /usr/bin/python3 bench/pandas_read_record.py "$file" >>"$DIR/pandas"
    fi
  done
  ms=$(awk '{ print $2 }' "$DIR/load" | median)
  ratio=$(sed 's/.*(\([0-9.]*\) x file).*/\1/' "$DIR/load" | median)
  proc=$(awk '{ print $1 * 1000 }' "$DIR/proc" | median)
  line="$kind: file $(awk '{ print $5 }' "$DIR/load" | head -1) MB, load $ms ms, whole process $proc ms, peak ${ratio} x file"
  if [ -s "$DIR/pandas" ]; then
    pd=$(awk '{ print $1 * 1000 }' "$DIR/pandas" | median)
    line="$line; pandas.read_csv whole process $pd ms, ratio $(awk -v a="$proc" -v b="$pd" 'BEGIN { printf "%.2f", a / b }')"
  fi
  echo "$line"
done
echo "gap records (10 rows, 31-day pause):"
"$BUILD/bench/bench_record_gap" slm
"$BUILD/bench/bench_record_gap" statistic
