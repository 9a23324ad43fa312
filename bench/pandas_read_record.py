#!/usr/bin/python3
# For scale only: reads a record file with pandas.read_csv as a
# general-purpose CSV reader would, what the program keeps of it included:
# the value rows (tab-separated, the info lines skipped, the "Header" line as
# column names); of a STATISTICS record also its distribution rows; of an
# FFT record also its spectrum lines. Nothing of the program uses pandas.
import io
import sys

import pandas

path = sys.argv[1]
app = ""
skip = 0
with open(path, encoding="utf-8") as f:
    for line in f:
        if line.startswith("AppName\t"):
            app = line.rstrip("\r\n").split("\t")[1]
        if line.startswith("Header\t"):
            break
        skip += 1
    # The widest of the lines that follow: distribution rows are wider than the header.
    width = 0
    for _, line in zip(range(1000), f):
        width = max(width, line.count("\t") + 1)

if app == "STATISTICS":
    # One frame of every line below the header, its rows told apart by their first cell.
    frame = pandas.read_csv(path, sep="\t", skiprows=skip + 1, header=None, names=range(width))
    kinds = frame[0]
    values = frame[kinds == "Value"]
    distributions = frame[kinds.isin(["LNChartData", "SLChartData"])]
    print(len(values), "rows,", len(distributions), "distributions")
elif app == "FFT":
    # The spectrum lines are far wider than the header: read apart.
    frame = pandas.read_csv(path, sep="\t", skiprows=skip, on_bad_lines="skip")
    frame = frame[frame["Header"] == "Value"]
    with open(path, encoding="utf-8") as f:
        spectra = [line for line in f if line.split("\t", 1)[0] in ("Lp", "Leq", "LMax", "LMin")]
    lines = pandas.read_csv(io.StringIO("".join(spectra)), sep="\t", header=None)
    print(len(frame), "rows,", len(lines), "spectra")
else:
    frame = pandas.read_csv(path, sep="\t", skiprows=skip)
    print(len(frame), "rows")
