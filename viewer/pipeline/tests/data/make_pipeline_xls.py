#!/usr/bin/python3
# Writes pipeline.xls, the binary-format twin of the workbook that
# PipelineImportTest.cpp writes as .xlsx (kTwinWorkbook there): keep the two
# in step. Run: /usr/bin/python3 make_pipeline_xls.py (needs python3-xlwt).
import xlwt

SHEETS = [
    ("雨水", [
        (0, ["雨水管线"]),
        (2, ["X1", None, "X2", None, None, 600, None, None, 1, 2, 3, None, None, 1]),
        (3, ["点号", None, "连接点", None, None, "管径"]),
        (4, ["P1", None, "P2", None, None, 600, None, None, 200, 100, 10.5, None, None, 2]),
        (5, ["P2", None, "P1", None, None, None, None, None, 210, 110, 10, None, None, 1.5]),
        (6, [None, None, "P3", None, None, "1200×600", None, None, 220, 120, 9.8, None, None, 1.2]),
        (7, [None, None, None, None, None, "300"]),
        (8, ["P2", None, "P3", None, None, 400, None, None, 1, 1, 1, None, None, 1]),
    ]),
    ("污水", [
        (4, ["W1", None, "W2", None, None, "800×600", None, None, 300, 400, 12, None, None, 3]),
        (5, ["W2", None, "W1", None, None, "800×600", None, None, 310, 410, 12.25, None, None, 3]),
    ]),
]

book = xlwt.Workbook(encoding="utf-8")
for name, rows in SHEETS:
    sheet = book.add_sheet(name)
    for index, cells in rows:
        for column, value in enumerate(cells):
            if value is not None:
                sheet.write(index, column, value)
book.save("pipeline.xls")
