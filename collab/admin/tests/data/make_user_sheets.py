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
