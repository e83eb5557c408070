#!/usr/bin/python3
# Writes biff5_cp<N>.xls for the workbook reader tests (SpreadsheetWorkbookTest.cpp,
# Biff5TextsAreReadInTheirWorkbooksCodePage there): workbooks of the Excel 5/95
# form (BIFF5, a "Book" stream), whose texts are in the code page their CODEPAGE
# record names, as Excel of those versions saved them on Western, Traditional
# Chinese, Japanese and Simplified Chinese Windows. Each holds one sheet of a
# name in that code page with two text cells and a formula cell whose text
# result follows it in a STRING record.
# xlwt writes only BIFF8; its compound-file writer holds the stream here.
# Run in this folder with Debian's Python: /usr/bin/python3 make_biff5_codepages_xls.py
import struct
import xlwt.CompoundDoc


def record(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def short_text(text, codec):
    raw = text.encode(codec)
    return struct.pack("<B", len(raw)) + raw


def long_text(text, codec):
    raw = text.encode(codec)
    return struct.pack("<H", len(raw)) + raw


def workbook(code_page, codec, sheet_name, title, value, formula_text):
    globals_head = record(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CC))
    globals_head += record(0x0042, struct.pack("<H", code_page))
    globals_head += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) +
                           short_text("Arial", "ascii"))
    for index in range(16):
        # 15 style formats, then the cell format the cells use.
        kind = 0xFFF5 if index < 15 else 0x0001
        globals_head += record(0x00E0, struct.pack("<HHHHHHHH", 0, 0, kind, 0x20, 0, 0, 0, 0))
    sheet_record_at = len(globals_head)
    boundsheet_size = 4 + 6 + 1 + len(sheet_name.encode(codec))
    sheet_at = len(globals_head) + boundsheet_size + 4  # after the sheet record and EOF
    globals_stream = globals_head + record(0x0085, struct.pack("<IBB", sheet_at, 0, 0) + short_text(sheet_name, codec))
    assert len(globals_stream) == sheet_record_at + boundsheet_size
    globals_stream += record(0x000A, b"")
    sheet = record(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CC))
    sheet += record(0x0200, struct.pack("<HHHHH", 0, 2, 0, 2, 0))
    sheet += record(0x0204, struct.pack("<HHH", 0, 0, 15) + long_text(title, codec))
    sheet += record(0x0204, struct.pack("<HHH", 0, 1, 15) + long_text(value, codec))
    rpn = b"\x17" + short_text(formula_text, codec)  # a text constant
    result = struct.pack("<BBBBHH", 0, 0, 0, 0, 0, 0xFFFF)
    sheet += record(0x0006, struct.pack("<HHH", 1, 0, 15) + result + struct.pack("<HIH", 0, 0, len(rpn)) + rpn)
    sheet += record(0x0207, long_text(formula_text, codec))
    sheet += record(0x000A, b"")
    return globals_stream + sheet


def save(name, stream):
    xlwt.CompoundDoc.XlsDoc().save(name, stream)
    with open(name, "rb") as f:
        data = bytearray(f.read())
    # Excel 5/95 names the stream "Book", not "Workbook".
    old = "Workbook\x00".encode("utf-16-le")
    at = data.index(old)
    new = "Book\x00".encode("utf-16-le")
    data[at:at + 64] = new + b"\x00" * (64 - len(new))
    data[at + 64:at + 66] = struct.pack("<H", len(new))
    with open(name, "wb") as f:
        f.write(data)


save("biff5_cp1252.xls", workbook(1252, "cp1252", "Données", "Größe", "naïve", "Straße €"))
save("biff5_cp950.xls", workbook(950, "cp950", "管線", "編號", "雨水", "雨水管線"))
save("biff5_cp932.xls", workbook(932, "cp932", "配管", "番号", "ｶﾀｶﾅ", "雨水配管"))
save("biff5_cp936.xls", workbook(936, "gbk", "管线", "编号", "雨水", "雨水管线"))
