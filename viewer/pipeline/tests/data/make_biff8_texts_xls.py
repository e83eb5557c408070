#!/usr/bin/python3
# Writes biff8_texts.xls for the workbook reader tests (SpreadsheetWorkbookTest.cpp,
# BinaryWorkbookTexts there): texts in both BIFF8 forms (8-bit for Latin-1
# texts, UTF-16 for the others), a text with formatting runs, shared strings
# long enough that the table goes on in CONTINUE records and strings split
# across them, numbers as RK values (whole, hundredths) and as NUMBER
# records, dates, times and a yes/no cell.
# The 8-bit text of "C"s goes on in UTF-16 after its split, as Excel may
# write it (each CONTINUE record that carries a piece of a string begins with
# the piece's own form).
# Run in this folder with Debian's Python: /usr/bin/python3 make_biff8_texts_xls.py
# A copy serves the user import's reader tests (collab/admin/tests/data).
import datetime
import xlwt
import xlwt.BIFFRecords


def save_splitted(self, s, is_unicode_str):
    i = 0
    while i < len(s):
        free_space = 0x2020 - len(self._current_piece)
        if free_space >= len(s) - i:
            self._current_piece += s[i:]
            return
        atom_len = free_space & 0xFFFE if is_unicode_str else free_space
        self._current_piece += s[i:i + atom_len]
        i += atom_len
        self._new_piece()
        if not is_unicode_str and s[:1] == b"C":
            s = s[:i] + b"".join(bytes([c, 0]) for c in s[i:])
            is_unicode_str = True
        self._current_piece += b"\x01" if is_unicode_str else b"\x00"


xlwt.BIFFRecords.SharedStringTable._save_splitted = save_splitted

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("文本")
bold = xlwt.Font()
bold.bold = True
sheet.write(0, 0, "Latin é")
sheet.write(0, 1, "雨水管线")
sheet.write_rich_text(0, 2, [("雨", bold), ("水 P1", xlwt.Font())])
sheet.write(0, 3, "  blanks kept  ")
# Long texts: 8-bit ones and UTF-16 ones; together they pass the 8224 bytes
# a record may hold several times.
for i in range(4):
    sheet.write(1, i, chr(ord("A") + i) * 3000)
    sheet.write(2, i, chr(0x7532 + i) * 2500)
sheet.write(3, 0, 1200)
sheet.write(3, 1, 12.34)
sheet.write(3, 2, -3)
sheet.write(3, 3, 1e-7)
sheet.write(3, 4, 2 ** 31)
sheet.write(3, 5, 0.5)
sheet.write(3, 6, True)
formats = ["YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS", 'yyyy"年"m"月"d"日"']
values = [datetime.date(2024, 1, 1), datetime.datetime(2024, 1, 1, 18, 0, 0), datetime.time(12, 30, 15),
          datetime.date(2026, 12, 20)]
for column, (fmt, value) in enumerate(zip(formats, values)):
    sheet.write(4, column, value, xlwt.easyxf(num_format_str=fmt))
book.add_sheet("Second").write(0, 0, "ok")
book.save("biff8_texts.xls")
