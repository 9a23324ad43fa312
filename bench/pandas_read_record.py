#!/usr/bin/python3
# For scale only: reads the value rows of a record file with pandas.read_csv
# (tab-separated, the info lines skipped, the "Header" line as column names),
# as a general-purpose CSV reader would. Nothing of the program uses pandas.
import sys

import pandas

path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    skip = 0
    for line in f:
        if line.startswith("Header\t"):
            break
        skip += 1
frame = pandas.read_csv(path, sep="\t", skiprows=skip)
print(len(frame), "rows")
