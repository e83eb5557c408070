#!/usr/bin/python3
# Writes the users workbooks the import tests read, with xlwt, the way a user's
# spreadsheet program would: the eight columns in another order among others,
# a number cell for a password, blank rows; and a sheet that lacks a column.
# Run in this folder with Debian's Python: /usr/bin/python3 make_user_sheets.py
import xlwt

HEADERS = ["备注", "登录名称", "用户名", "部门", "父部门", "密码", "职位", "职称", "专业"]
ROWS = [
    ["第一行", "zs", "张三", "设计部", "公司", 123, "项目经理", "", "土木"],
    ["", "ls", "  李四 ", "", "", "", "", "", "结构"],
    ["重复", "zs", "张三二", "设计部", "公司", "abc", "", "", ""],
    ["", "", "无名", "", "", "", "", "", ""],
    [],
    ["", "o'neil", "O'Neil", "质量部", "", "pw", "", "工程师", ""],
    ["", "ww", "", "", "", "", "", "", ""],
]

book = xlwt.Workbook()
notes = book.add_sheet("Notes")
notes.write(0, 0, "这一页不是用户表")
sheet = book.add_sheet("Sheet1")
for c, name in enumerate(HEADERS):
    sheet.write(0, c, name)
for r, row in enumerate(ROWS, start=1):
    for c, value in enumerate(row):
        if value != "":
            sheet.write(r, c, value)
book.save("users_reordered.xls")

book = xlwt.Workbook()
sheet = book.add_sheet("Sheet1")
for c, name in enumerate(["用户名", "登录名称", "密码", "专业", "职称", "职位", "部门"]):
    sheet.write(0, c, name)
sheet.write(1, 0, "张三")
sheet.write(1, 1, "zs")
book.save("users_missing_column.xls")

# A workbook of three sheets whose users sheet an export replaces: notes
# before it (a long text among them), figures after it (whole and
# fractional numbers, a date, a date with a time, a time, a yes/no cell).
import datetime

book = xlwt.Workbook()
notes = book.add_sheet("说明")
notes.write(0, 0, "用户表由协同平台导出")
notes.write(1, 1, "第二行第二列")
notes.write(3, 0, "长" * 3000)
old = book.add_sheet("Sheet1")
for c, name in enumerate(["用户名", "登录名称"]):
    old.write(0, c, name)
old.write(1, 0, "旧用户")
old.write(1, 1, "old")
figures = book.add_sheet("数据")
figures.write(0, 0, "数量")
figures.write(0, 1, 42)
figures.write(0, 2, -1.25)
figures.write(1, 0, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
figures.write(1, 1, datetime.datetime(2023, 12, 31, 23, 59, 58), xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS"))
figures.write(1, 2, datetime.time(7, 30, 0), xlwt.easyxf(num_format_str="HH:MM:SS"))
figures.write(2, 3, True)
book.save("three_sheets.xls")
