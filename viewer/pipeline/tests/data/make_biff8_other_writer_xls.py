#!/usr/bin/python3
# Writes biff8_other_writer.xls for the workbook reader tests
# (SpreadsheetWorkbookTest.cpp, BinaryWorkbookOfAnotherWriter there): a
# BIFF8 workbook laid out as writers other than Excel lay it out, made here
# record by record from the format's description: a compound file of
# 512-byte sectors, the globals with fonts, formats, cell styles and sheets,
# a shared-string table that goes on in CONTINUE records (an 8-bit text
# going on in UTF-16, a text with formatting runs and one with phonetic
# data, each split inside its characters, runs or phonetic block), and
# sheets of ROW, DBCELL and INDEX records around cells of every kind:
# LABELSST, LABEL (both forms), RK and MULRK values of the four RK forms,
# NUMBER, BLANK and MULBLANK, BOOLERR truths and errors, dates of the
# built-in and own formats, rows left empty, and formula cells with their
# stored results (numbers, a date, texts in STRING records, one split by
# CONTINUE, a truth value, an error, an empty text) of own and shared
# formulas. Run in this folder: python3 make_biff8_other_writer_xls.py
import struct

def rec(rid, data): return struct.pack('<HH', rid, len(data)) + data

MAX = 8224  # the bytes a record (or CONTINUE) may hold


def xl_string(text, length_bytes=2):
    """XLUnicodeString: count, flags, characters (8-bit when they fit)."""
    try:
        chars = text.encode('latin-1'); flags = 0
    except UnicodeEncodeError:
        chars = text.encode('utf-16-le'); flags = 1
    return struct.pack('<H' if length_bytes == 2 else '<B', len(text)) + bytes((flags,)) + chars


# ---- shared strings, as atoms: ('h', bytes) unsplittable, ('c', text, wide) characters, ('r', bytes) raw
def sst_atoms(strings):
    atoms = []
    for s in strings:
        text, runs, ext = s if isinstance(s, tuple) else (s, None, None)
        wide = any(ord(c) > 255 for c in text)
        flags = (1 if wide else 0) | (0x08 if runs else 0) | (0x04 if ext else 0)
        head = struct.pack('<HB', len(text), flags)
        if runs: head += struct.pack('<H', len(runs))
        if ext: head += struct.pack('<I', len(ext))
        atoms.append(('h', head))
        atoms.append(('c', text, wide))
        if runs: atoms.append(('r', b''.join(struct.pack('<HH', a, b) for a, b in runs)))
        if ext: atoms.append(('r', ext))
    return atoms


def split_sst(prefix, atoms, first_limit=MAX, wide_after_split=False):
    """The SST record and its CONTINUE records; a text split inside its
    characters goes on with a flag byte of its own form (an 8-bit text
    going on in UTF-16 when `wide_after_split`)."""
    records = [bytearray(prefix)]
    limit = first_limit
    def room(): return limit - len(records[-1])
    def new():
        nonlocal limit
        records.append(bytearray()); limit = MAX
    for atom in atoms:
        if atom[0] == 'h':
            if room() < len(atom[1]) + 3: new()
            records[-1] += atom[1]
        elif atom[0] == 'r':
            data = atom[1]
            while data:
                if room() == 0: new()
                take = min(room(), len(data)); records[-1] += data[:take]; data = data[take:]
        else:
            text, wide = atom[1], atom[2]
            first = True
            while text:
                if not first:
                    new()
                    if wide_after_split and not wide:
                        wide = True
                    records[-1] += bytes((1 if wide else 0,))
                size = 2 if wide else 1
                n = min(len(text), room() // size)
                if n == 0 and first: new(); records[-1] += b''; first = True; continue
                records[-1] += text[:n].encode('utf-16-le' if wide else 'latin-1'); text = text[n:]
                first = False
    out = rec(0x00FC, bytes(records[0]))
    for r in records[1:]: out += rec(0x003C, bytes(r))
    return out


def rk(value):
    """The RK form of a number: whole numbers as integers, hundredths as
    integers over 100, others as the high 30 bits of their double."""
    for div, flag in ((1, 0), (100, 1)):
        v = value * div
        if abs(v - round(v)) < 1e-9 and -(1 << 29) <= round(v) < (1 << 29):
            return (int(round(v)) << 2 | 2 | flag) & 0xFFFFFFFF
        bits = struct.unpack('<Q', struct.pack('<d', value * div))[0]
        if bits & 0x3FFFFFFFF == 0:
            return (bits >> 32) | flag
    raise ValueError(value)


def rk_float(value, div=False):
    bits = struct.unpack('<Q', struct.pack('<d', value * (100 if div else 1)))[0]
    assert bits & 0x3FFFFFFFF == 0, value
    return (bits >> 32) | (1 if div else 0)


XF_GENERAL, XF_DATE, XF_OWN_DATE, XF_DATETIME, XF_TIME, XF_TWO_DECIMALS = 15, 16, 17, 18, 19, 20


def globals_records(sheet_names, sst):
    out = rec(0x0809, struct.pack('<HHHHII', 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 6))
    out += rec(0x00E1, b'\x00\x00') + rec(0x00C1, b'\x00\x00') + rec(0x00E2, b'')
    out += rec(0x005C, xl_string('another writer').ljust(112, b' '))
    out += rec(0x0042, struct.pack('<H', 1200))
    out += rec(0x0161, b'\x00\x00') + rec(0x013D, struct.pack('<%dH' % len(sheet_names), *range(1, len(sheet_names) + 1)))
    out += rec(0x009C, b'\x0e\x00') + rec(0x0019, b'\x00\x00') + rec(0x0012, b'\x00\x00') + rec(0x0013, b'\x00\x00')
    out += rec(0x003D, struct.pack('<HHHHHHHHH', 0x0168, 0x001E, 0x2B0C, 0x1B00, 0x38, 0, 0, 1, 0x258))
    out += rec(0x0040, b'\x00\x00') + rec(0x008D, b'\x00\x00') + rec(0x0022, b'\x00\x00') + rec(0x000E, b'\x01\x00')
    out += rec(0x01B7, b'\x00\x00') + rec(0x00DA, b'\x00\x00')
    for i in range(5):
        out += rec(0x0031, struct.pack('<HHHHHBBBB', 200, 0, 0x7FFF, 400, 0, 0, 2, 0x86, 0) + xl_string('宋体', 1))
    out += rec(0x041E, struct.pack('<H', 164) + xl_string('YYYY-MM-DD'))
    out += rec(0x041E, struct.pack('<H', 165) + xl_string('0.000'))
    def xf(font, fmt, style):
        flags = 0xFFF5 if style else 0x0001
        return rec(0x00E0, struct.pack('<HHHBBBBIIH', font, fmt, flags, 0x20, 0, 0, 0 if style else 0xF8, 0, 0, 0x20C0))
    for i in range(15): out += xf(0 if i == 0 else 1, 0, True)
    out += xf(0, 0, False)           # 15 general
    out += xf(0, 14, False)          # 16 built-in date
    out += xf(0, 164, False)         # 17 own date format
    out += xf(0, 22, False)          # 18 built-in date and time
    out += xf(0, 21, False)          # 19 built-in time h:mm:ss
    out += xf(0, 2, False)           # 20 built-in 0.00
    out += rec(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF))
    out += rec(0x0160, b'\x01\x00')
    sheets_at = []
    for name in sheet_names:
        sheets_at.append(len(out) + 4)
        out += rec(0x0085, struct.pack('<IBB', 0, 0, 0) + xl_string(name, 1))
    out += rec(0x008C, struct.pack('<HH', 86, 86))
    out += sst
    out += rec(0x00FF, struct.pack('<H', 8) + struct.pack('<IHH', 0, 12, 0))
    out += rec(0x000A, b'')
    return bytearray(out), sheets_at


def sheet_records(rows, last_row, last_col):
    """`rows`: {row: [cell record bytes]}"""
    out = rec(0x0809, struct.pack('<HHHHII', 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    out += rec(0x020B, struct.pack('<IIII', 0, 0, last_row + 1, 0))
    out += rec(0x000D, b'\x01\x00') + rec(0x000C, b'\x64\x00') + rec(0x000F, b'\x01\x00') + rec(0x0011, b'\x00\x00')
    out += rec(0x0010, struct.pack('<d', 0.001)) + rec(0x005F, b'\x01\x00') + rec(0x002A, b'\x00\x00')
    out += rec(0x002B, b'\x00\x00') + rec(0x0082, b'\x01\x00') + rec(0x0080, b'\x00\x00\x00\x00\x00\x00\x00\x00')
    out += rec(0x0225, b'\x00\x00\xff\x00') + rec(0x0081, b'\xc1\x04')
    out += rec(0x0200, struct.pack('<IIHHH', 0, last_row + 1, 0, last_col + 1, 0))
    for r in sorted(rows):
        out += rec(0x0208, struct.pack('<HHHHHHHH', r, 0, last_col + 1, 0x00FF, 0, 0, 0x0100, 0x000F))
    # A row record for a row without cells, formatted only.
    out += rec(0x0208, struct.pack('<HHHHHHHH', last_row + 1, 0, 0, 0x0140, 0, 0, 0x01C0, 0x000F))
    for r in sorted(rows):
        for cell in rows[r]: out += cell
    out += rec(0x00D7, struct.pack('<I', 0))
    out += rec(0x023E, struct.pack('<HHHIHHI', 0x06B6, 0, 0, 0x40, 0, 0, 0))
    out += rec(0x001D, struct.pack('<BHHHHHHBB', 3, 0, 0, 0, 1, 0, 0, 0, 0))
    out += rec(0x000A, b'')
    return out


def cell(rid, r, c, xf, data): return rec(rid, struct.pack('<HHH', r, c, xf) + data)
def labelsst(r, c, i, xf=XF_GENERAL): return cell(0x00FD, r, c, xf, struct.pack('<I', i))
def number(r, c, v, xf=XF_GENERAL): return cell(0x0203, r, c, xf, struct.pack('<d', v))
def rkcell(r, c, v, xf=XF_GENERAL): return cell(0x027E, r, c, xf, struct.pack('<I', v))
def boolerr(r, c, v, err=False): return cell(0x0205, r, c, XF_GENERAL, bytes((v, 1 if err else 0)))
def label(r, c, text): return cell(0x0204, r, c, XF_GENERAL, xl_string(text))
def blank(r, c, xf=XF_TWO_DECIMALS): return cell(0x0201, r, c, xf, b'')
def mulrk(r, c, values):
    return rec(0x00BD, struct.pack('<HH', r, c) + b''.join(struct.pack('<HI', xf, v) for xf, v in values) +
               struct.pack('<H', c + len(values) - 1))
def mulblank(r, c, xfs):
    return rec(0x00BE, struct.pack('<HH', r, c) + b''.join(struct.pack('<H', x) for x in xfs) +
               struct.pack('<H', c + len(xfs) - 1))
# Formula tokens: a reference to a cell of the sheet, then a number added.
def tokens_ref_plus(r, c, n): return bytes((0x24,)) + struct.pack('<HH', r, c | 0xC000) + bytes((0x1E,)) + struct.pack('<H', n) + b'\x03'
def formula(r, c, result, toks, xf=XF_GENERAL, shared=False):
    grbit = 0x0002 | (0x0008 if shared else 0)
    return cell(0x0006, r, c, xf, result + struct.pack('<HI', grbit, 0) + struct.pack('<H', len(toks)) + toks)
def num_result(v): return struct.pack('<d', v)
def special(kind, value=0): return bytes((kind, 0, value, 0, 0, 0, 0xFF, 0xFF))
def string_rec(text): return rec(0x0207, xl_string(text))


# ---- the compound file
def compound(stream):
    SECTOR = 512
    stream = bytes(stream)
    assert len(stream) >= 4096, 'kept out of the mini stream'
    data_sectors = (len(stream) + SECTOR - 1) // SECTOR
    padded = stream + b'\0' * (data_sectors * SECTOR - len(stream))
    dir_sector = data_sectors
    total = data_sectors + 1
    fat_sectors = 1
    while (total + fat_sectors) > fat_sectors * 128: fat_sectors += 1
    fat = []
    for i in range(data_sectors): fat.append(i + 1 if i + 1 < data_sectors else 0xFFFFFFFE)
    fat.append(0xFFFFFFFE)  # directory
    fat += [0xFFFFFFFD] * fat_sectors
    fat += [0xFFFFFFFF] * (fat_sectors * 128 - len(fat))
    def dir_entry(name, kind, child, start, size):
        n = (name + '\0').encode('utf-16-le') if name else b''
        return (n.ljust(64, b'\0') + struct.pack('<HBB', len(n), kind, 1 if kind else 0) +
                struct.pack('<III', 0xFFFFFFFF, 0xFFFFFFFF, child) + b'\0' * 16 + struct.pack('<I', 0) +
                b'\0' * 16 + struct.pack('<IQ', start, size))
    directory = (dir_entry('Root Entry', 5, 1, 0xFFFFFFFE, 0) + dir_entry('Workbook', 2, 0xFFFFFFFF, 0, len(stream)) +
                 dir_entry('', 0, 0xFFFFFFFF, 0, 0) * 2)
    assert len(directory) == SECTOR
    difat = list(range(total, total + fat_sectors)) + [0xFFFFFFFF] * (109 - fat_sectors)
    header = (bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6 +
              struct.pack('<IIIIIIIII', 0, fat_sectors, dir_sector, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0) +
              struct.pack('<109I', *difat))
    assert len(header) == SECTOR
    return header + padded + directory + struct.pack('<%dI' % len(fat), *fat)


# ---- the workbook
def phonetic(reading, runs):
    """A phonetic block (ExtRst): its font and kind, the reading, and
    `runs` phonetic runs."""
    body = struct.pack('<HH', 0, 1)                                  # font, kind
    body += struct.pack('<HH', runs, len(reading))                   # run and character counts
    body += struct.pack('<H', len(reading)) + reading.encode('utf-16-le')
    body += b''.join(struct.pack('<HHH', 0, 0, 2) for _ in range(runs))
    return struct.pack('<HH', 1, len(body)) + body


long_latin = 'C' * 6000          # goes on in UTF-16 after its split
long_chinese = '管' * 4200
strings = ['编号', '起点高程', '终点高程', '管径', '日期', '备注', 'P1', 'P2',
           ('雨水 P1 富文本', [(0, 1), (3, 2), (5, 3)] * 700, None),                   # runs split across CONTINUE
           ('東京', None, phonetic('トウキョウ', 2100)),                                   # phonetic block split too
           long_latin, long_chinese, 'ok']
INDEX = {s if isinstance(s, str) else s[0]: i for i, s in enumerate(strings)}
sst_prefix = struct.pack('<II', 40, len(strings))
sst = split_sst(sst_prefix, sst_atoms(strings), wide_after_split=True)

rows = {
    0: [labelsst(0, i, INDEX[h]) for i, h in enumerate(['编号', '起点高程', '终点高程', '管径', '日期', '备注'])],
    1: [labelsst(1, 0, INDEX['P1']),
        mulrk(1, 1, [(XF_GENERAL, rk(12)), (XF_GENERAL, rk(10.25)), (XF_GENERAL, rk(0.3))]),
        rkcell(1, 4, rk(45292), XF_DATE), labelsst(1, 5, INDEX['雨水 P1 富文本']), boolerr(1, 6, 1)],
    # row 2 left empty
    3: [labelsst(3, 0, INDEX['P2']), mulblank(3, 1, [XF_TWO_DECIMALS, XF_GENERAL]),
        rkcell(3, 3, rk_float(1.5, div=False)), number(3, 4, 45322.75, XF_DATETIME), labelsst(3, 5, INDEX['東京']),
        boolerr(3, 6, 0x2A, err=True)],
    4: [rkcell(4, 0, rk(-123456)), rkcell(4, 1, rk(-0.05)), number(4, 2, 1e-7), number(4, 3, 2 ** 40),
        rkcell(4, 4, rk_float(0.75), XF_TIME), labelsst(4, 5, INDEX[long_latin])],
    5: [label(5, 0, 'label cell'), label(5, 1, '标签'), labelsst(5, 5, INDEX[long_chinese])],
    # formulas: own and shared, with their stored results
    7: [formula(7, 0, num_result(13), tokens_ref_plus(1, 1, 1)),
        formula(7, 1, num_result(45293), tokens_ref_plus(1, 4, 1), XF_OWN_DATE),
        formula(7, 2, special(0), tokens_ref_plus(1, 0, 0)), string_rec('文本结果'),
        formula(7, 3, special(1, 1), tokens_ref_plus(1, 6, 0)),
        formula(7, 4, special(2, 0x07), tokens_ref_plus(1, 1, 0)),
        formula(7, 5, special(3), tokens_ref_plus(2, 0, 0))],
    8: [formula(8, 0, num_result(2.5), bytes((0x01,)) + struct.pack('<HH', 8, 0), shared=True),
        rec(0x04BC, struct.pack('<HHBBBB', 8, 9, 0, 1, 0, 4) + struct.pack('<H', 7) + bytes((0x2C,)) + struct.pack('<HH', 0xFFFF, 0xC000) + bytes((0x1E,)) + b'\x01\x00'),
        formula(8, 1, special(0), bytes((0x01,)) + struct.pack('<HH', 8, 0), shared=True),
        rec(0x0207, struct.pack('<HB', 6000, 0) + b'D' * 4000)
        + rec(0x003C, b'\x01' + 'D'.encode('utf-16-le') * 2000)],
    9: [formula(9, 0, num_result(-1), bytes((0x01,)) + struct.pack('<HH', 8, 0), shared=True),
        formula(9, 1, special(0), bytes((0x01,)) + struct.pack('<HH', 8, 0), shared=True), string_rec('共享')],
}
sheet1 = sheet_records(rows, 9, 6)
sheet2 = sheet_records({0: [labelsst(0, 0, INDEX['ok']), rkcell(0, 1, rk(7))]}, 0, 1)
glob, sheets_at = globals_records(['管线数据', 'Second'], sst)
offset = len(glob)
for at, sheet in zip(sheets_at, (sheet1, sheet2)):
    struct.pack_into('<I', glob, at, offset)
    offset += len(sheet)
workbook = bytes(glob) + sheet1 + sheet2
open('biff8_other_writer.xls', 'wb').write(compound(workbook))
