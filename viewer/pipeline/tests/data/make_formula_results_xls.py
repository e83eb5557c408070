#!/usr/bin/python3
# Writes formula_results.xls for the workbook reader tests (SpreadsheetWorkbookTest.cpp,
# FormulaCellsReadAsTheirStoredResults there): formula cells with the results
# Excel keeps beside their formulas when it saves: numbers, a Chinese text
# and a Latin one (each in a STRING record after its formula), a truth value,
# an error and an empty text, on a sheet of a Chinese name after a sheet of
# its own formula, which must not lend it its results; and
# pipeline_formulas.xls, a pipeline sheet (PipelineImportTest.cpp) whose
# depths are formulas of the elevations.
# xlwt writes no results; its formula record is given one here.
# Run in this folder with Debian's Python: /usr/bin/python3 make_formula_results_xls.py
# A copy serves the user import's reader tests (collab/admin/tests/data).
import struct
import xlwt
import xlwt.BIFFRecords
import xlwt.Cell
import xlwt.UnicodeUtils


def formula_biff_data(self):
    kind, value = getattr(self.frmla, "result", ("number", 0.0))
    if kind == "number":
        result = struct.pack("<d", value)
    else:
        code = {"text": 0, "bool": 1, "error": 2, "empty": 3}[kind]
        byte = int(value) if kind in ("bool", "error") else 0
        result = struct.pack("<BBBBHH", code, 0, byte, 0, 0, 0xFFFF)
    data = struct.pack("<3H", self.rowx, self.colx, self.xf_idx) + result
    data += struct.pack("<HL", self.calc_flags & 3, 0) + self.frmla.rpn()
    record = struct.pack("<HH", 0x0006, len(data)) + data
    if kind == "text":
        text = xlwt.UnicodeUtils.upack2(value)
        record += struct.pack("<HH", 0x0207, len(text)) + text
    return record


xlwt.Cell.FormulaCell.get_biff_data = formula_biff_data


class ResultFormula(xlwt.Formula):
    __slots__ = ("result",)


def formula(text, kind, value):
    f = ResultFormula(text)
    f.result = (kind, value)
    return f


book = xlwt.Workbook(encoding="utf-8")
other = book.add_sheet("Other")
other.write(0, 0, 5)
other.write(0, 1, formula("A1+1", "number", 6.0))

sheet = book.add_sheet("管线")
for column, title in enumerate(["编号", "地面高程", "管底高程", "埋深", "名称", "说明", "满管", "比值", "空"]):
    sheet.write(0, column, title)
sheet.write(1, 0, "P1")
sheet.write(1, 1, 12.5)
sheet.write(1, 2, 10.25)
sheet.write(1, 3, formula("B2-C2", "number", 2.25))
sheet.write(1, 4, formula('"雨水"&A2', "text", "雨水P1"))
sheet.write(1, 5, formula('"pipe "&A2', "text", "pipe P1"))
sheet.write(1, 6, formula("D2>2", "bool", 1))
sheet.write(1, 7, formula("1/0", "error", 0x07))
sheet.write(1, 8, formula('""', "empty", 0))
sheet.write(2, 0, "P2")
sheet.write(2, 3, formula("SUM(D2:D2)*1000000", "number", 2250000.0))
book.save("formula_results.xls")

pipes = xlwt.Workbook(encoding="utf-8")
sheet = pipes.add_sheet("雨水")
for column, title in [(0, "点号"), (2, "连接点"), (5, "管径"), (8, "Y"), (9, "X"), (10, "地面高程"), (13, "埋深")]:
    sheet.write(3, column, title)
for row, (point, partner, y, x, elevation, depth) in enumerate([("P1", "P2", 200, 100, 10.5, 1.5),
                                                                  ("P2", "P1", 210, 110, 10.0, 1.25)], start=4):
    for column, value in [(0, point), (2, partner), (5, 600), (8, y), (9, x), (10, elevation)]:
        sheet.write(row, column, value)
    sheet.write(row, 13, formula("K%d-%s" % (row + 1, repr(elevation - depth)), "number", depth))
pipes.save("pipeline_formulas.xls")
