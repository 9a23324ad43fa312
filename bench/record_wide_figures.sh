#!/usr/bin/env bash
# What a user waits for on opening a very wide record (thousands of columns):
# its load. Fresh-process figures of very wide records read in pieces against
# one thread, side by side in one run: SLM files of 20,000 columns (7 MB and
# 20 MB) loaded by default, in 8 and in 32 pieces and on one thread, and the
# generated 24-hour records of every kind by default and in pieces of 64 KB.
# Each figure is the median of RUNS fresh processes (bench_record_load): load
# time, the process's peak memory and the record's data; "x one" is against
# the one-thread load of the same file.
#
#   BUILD_DIR=build RUNS=5 bench/record_wide_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

# An SLM record of $2 columns and $3 rows, one row a second.
wide() {
  awk -v cols="$2" -v rows="$3" 'BEGIN {
    print "AppName\tSLM"; print "DeviceName\tQLX7400"; print "SN\tQLX7400-0001"; print "Sensity\t3.16"
    print "TestStartTime\t2024-03-01 10:00:00"; print "TestStopTime\t2024-03-01 10:00:00"
    print "TestDurationTime\t0s"
    h = "Header"; for (c = 1; c <= cols; c++) h = h "\tX" c; print h "\tTime"
    srand(7)
    for (r = 0; r < rows; r++) {
      line = "Value"; for (c = 1; c <= cols; c++) line = line "\t" sprintf("%.1f", 30 + int(rand() * 900) / 10)
      printf "%s\t2024-03-01 10:%02d:%02d\n", line, int(r / 60) % 60, r % 60
    }
  }' >"$1"
}
wide "$DIR/wide7.tsv" 20000 70
wide "$DIR/wide20.tsv" 20000 200
"$BUILD/bench/bench_record_parsers" --write "$DIR" >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Median ms, peak MB and record MB of a load mode, as "ms peak record".
figures() {
  : >"$DIR/load"
  for _ in $(seq "$RUNS"); do "$BUILD/bench/bench_record_load" "$@" >>"$DIR/load"; done
  # Fields: 2 ms, 11 peak MB, 27 record MB.
  for f in 2 11 27; do awk -v f="$f" '{ gsub(/[();]/, " "); print $f }' "$DIR/load" | median; done | xargs
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
row() { # kind file label [mode]
  local kind=$1 file=$2 label=$3 mode=${4:-}
  read -r ms peak rec <<<"$(figures "$kind" "$file" ${mode:+"$mode"})"
  read -r _ onePeak oneRec <<<"$ONE"
  printf '  %-12s %8.1f ms  peak %7.1f MB (%.2f x one)  record %6.1f MB (%.2f x one)\n' "$label" "$ms" \
    "$peak" "$(awk -v a="$peak" -v b="$onePeak" 'BEGIN { print a / b }')" "$rec" \
    "$(awk -v a="$rec" -v b="$oneRec" 'BEGIN { print a / b }')"
}
for f in wide7 wide20; do
  echo "slm $f.tsv: $(du -m "$DIR/$f.tsv" | cut -f1) MB, 20,000 columns"
  ONE=$(figures slm "$DIR/$f.tsv" one)
  row slm "$DIR/$f.tsv" "one thread" one
  row slm "$DIR/$f.tsv" "default"
  row slm "$DIR/$f.tsv" "8 pieces" pieces=8
  row slm "$DIR/$f.tsv" "32 pieces" pieces=32
done
# The generated day-long records of every kind, by default and in pieces of 64 KB.
for kind in slm oct1 oct3 fft statistics; do
  echo "$kind.tsv: $(du -m "$DIR/$kind.tsv" | cut -f1) MB"
  ONE=$(figures "$kind" "$DIR/$kind.tsv" one)
  row "$kind" "$DIR/$kind.tsv" "one thread" one
  row "$kind" "$DIR/$kind.tsv" "default"
  row "$kind" "$DIR/$kind.tsv" "64 KB pieces" bytes=65536
done
