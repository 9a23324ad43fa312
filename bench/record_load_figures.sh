#!/usr/bin/env bash
# What a user waits for while a record file loads, in fresh processes
# (bench_record_load): the generated records of every kind, one day of rows
# and ROWS times that (levels of one decimal; a day also with two), each
# loaded RUNS times by default and on one thread, side by side, once as the
# machine is and once with BUSY loops that keep as many cores busy. Prints
# the medians: load time and CPU time by default and on one thread, the
# median of their ratios run by run and the threads the default used, the
# process's peak memory and what the load added, against the file size, and
# the time of a check alone (what the start-up parse does past the memory
# budget). With python3-pandas installed it also times pandas.read_csv, a
# whole process each, on the same files (PANDAS_ROWS times a day) against
# the program's whole process, for scale.
#
#   BUILD_DIR=build RUNS=3 ROWS="4 16" BUSY=8 PANDAS_ROWS=1 bench/record_load_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
ROWS=${ROWS-4 16}
BUSY=${BUSY:-$(nproc)}
PANDAS_ROWS=${PANDAS_ROWS-1}
DIR=$(mktemp -d)
LOOPS=()
stop_loops() {
  if [ ${#LOOPS[@]} -gt 0 ]; then
    kill "${LOOPS[@]}" 2>/dev/null || true
    wait "${LOOPS[@]}" 2>/dev/null || true
  fi
  LOOPS=()
}
trap 'stop_loops; rm -rf "$DIR"' EXIT
"$BUILD/bench/bench_record_parsers" --write "$DIR/1"
for n in $ROWS; do "$BUILD/bench/bench_record_parsers" --write "$DIR/$n" "$n" 1; done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Whole-process wall seconds of a command.
whole() { /usr/bin/time -f "%e" -o "$DIR/time" "$@" >/dev/null 2>&1 && cat "$DIR/time"; }
# The median of field $2 (by position) of the load lines in file $1.
field() { awk -v f="$2" '{ gsub(/[();]/, " "); print $f }' "$1" | median; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

pandas=0
/usr/bin/python3 -c "import pandas" 2>/dev/null && pandas=1
files=()
for n in 1 $ROWS; do
  for file in "$DIR/$n"/*.tsv; do files+=("$n:$file"); done
done

# One pass over every file: default and one-thread loads in turn, RUNS times.
# $1 names the pass; the load average at its start and end goes with it.
pass() {
  local tag=$1 entry n file kind
  echo "$tag: load average $(loadavg) at the start" >"$DIR/$tag.avg"
  for entry in "${files[@]}"; do
    n=${entry%%:*} file=${entry#*:}
    kind=$(basename "$file" .tsv) && kind=${kind%_2}
    local out="$DIR/$tag.$n.$(basename "$file" .tsv)"
    : >"$out.default" && : >"$out.one" && : >"$out.ratio" && : >"$out.cpuratio"
    # In turn, one first every other run: a change of the machine's load
    # falls on both alike. The ratio is taken run by run.
    for i in $(seq "$RUNS"); do
      if [ $((i % 2)) = 1 ]; then
        "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$out.default"
        "$BUILD/bench/bench_record_load" "$kind" "$file" one >>"$out.one"
      else
        "$BUILD/bench/bench_record_load" "$kind" "$file" one >>"$out.one"
        "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$out.default"
      fi
      a=$(tail -1 "$out.default" | awk '{ print $2 }') b=$(tail -1 "$out.one" | awk '{ print $2 }')
      awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >>"$out.ratio"
      a=$(tail -1 "$out.default" | awk '{ gsub(/[();]/, " "); print $30 }')
      b=$(tail -1 "$out.one" | awk '{ gsub(/[();]/, " "); print $30 }')
      awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >>"$out.cpuratio"
    done
  done
  echo "$tag: load average $(loadavg) at the end" >>"$DIR/$tag.avg"
}

pass quiet
# What only the quiet pass needs: the check, the whole process and pandas.
for entry in "${files[@]}"; do
  n=${entry%%:*} file=${entry#*:}
  base=$(basename "$file" .tsv) && kind=${base%_2}
  out="$DIR/quiet.$n.$base"
  : >"$out.check" && : >"$out.proc" && : >"$out.pandas"
  for _ in $(seq "$RUNS"); do
    "$BUILD/bench/bench_record_load" "$kind" "$file" check >>"$out.check"
    whole "$BUILD/bench/bench_record_load" "$kind" "$file" >>"$out.proc"
    if [ $pandas = 1 ] && [[ " $PANDAS_ROWS " == *" $n "* ]]; then
      whole /usr/bin/python3 bench/pandas_read_record.py "$file" >>"$out.pandas"
    fi
  done
done
echo "quiet: load average $(loadavg) after the checks and pandas" >>"$DIR/quiet.avg"
for _ in $(seq "$BUSY"); do
  (while :; do :; done) &
  LOOPS+=($!)
done
sleep 2
pass busy
stop_loops

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, medians of $RUNS fresh processes"
cat "$DIR/quiet.avg" "$DIR/busy.avg" | sed 's/^/  /'
echo "  busy: $BUSY loops of our own besides"
# Fields of a load line: 2 ms, 5 file MB, 11 peak MB, 20 grown MB, 22 grown x file, 30 cpu ms, 33 threads.
# "x one": the median of the runs' default / one-thread ratios of the load
# time, "x cpu" the same of the CPU time; "thr": the most threads a default
# load had (1: it read in one go).
x() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
most() { awk -v f="$2" '{ gsub(/[();]/, " "); if ($f > m) m = $f } END { print m }' "$1"; }
printf '%-12s %4s %6s | %8s %8s %5s %8s %8s %5s %3s | %8s %8s %5s %8s %8s %5s %3s | %6s %6s %6s | %7s | %8s %8s %5s\n' \
  file days MB "ms" "one ms" "x one" "cpu ms" "one cpu" "x cpu" thr \
  "busy ms" "busy one" "x one" "cpu ms" "one cpu" "x cpu" thr "peak" "grown" "x file" "check" "process" "pandas" "x pd"
for entry in "${files[@]}"; do
  n=${entry%%:*} file=${entry#*:}
  base=$(basename "$file" .tsv)
  q="$DIR/quiet.$n.$base" b="$DIR/busy.$n.$base"
  proc=$(awk '{ print $1 * 1000 }' "$q.proc" | median)
  pd=- ratio=-
  if [ -s "$q.pandas" ]; then
    pd=$(awk '{ print $1 * 1000 }' "$q.pandas" | median)
    ratio=$(x "$proc" "$pd")
  fi
  printf '%-12s %4s %6.1f | %8.1f %8.1f %5.2f %8.1f %8.1f %5.2f %3s | %8.1f %8.1f %5.2f %8.1f %8.1f %5.2f %3s | %6.1f %6.1f %6.2f | %7.1f | %8s %8s %5s\n' \
    "$base" "$n" "$(field "$q.default" 5)" "$(field "$q.default" 2)" "$(field "$q.one" 2)" "$(median <"$q.ratio")" \
    "$(field "$q.default" 30)" "$(field "$q.one" 30)" "$(median <"$q.cpuratio")" "$(most "$q.default" 33)" \
    "$(field "$b.default" 2)" "$(field "$b.one" 2)" "$(median <"$b.ratio")" \
    "$(field "$b.default" 30)" "$(field "$b.one" 30)" "$(median <"$b.cpuratio")" "$(most "$b.default" 33)" \
    "$(field "$q.default" 11)" "$(field "$q.default" 20)" "$(field "$q.default" 22)" "$(field "$q.check" 2)" \
    "$proc" "$pd" "$ratio"
done
echo "gap records (10 rows, 31-day pause):"
"$BUILD/bench/bench_record_gap" slm
"$BUILD/bench/bench_record_gap" statistic
