#!/usr/bin/python3
# Writes every cell of every sheet of a workbook, read with xlrd, to a UTF-8
# text file: per sheet a line "# <name>", then per row its cells joined by
# tabs. Exit code 77 when xlrd is not installed.
import sys

try:
    import xlrd
except ImportError:
    sys.exit(77)

book = xlrd.open_workbook(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for sheet in book.sheets():
        out.write("# %s\n" % sheet.name)
        for r in range(sheet.nrows):
            out.write("\t".join(str(v) for v in sheet.row_values(r)) + "\n")
