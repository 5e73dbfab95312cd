#!/usr/bin/python3
"""Outside readers of our XLS files for the tests: olefile for the container, xlrd for the workbook.

  xls_oracle.py ole FILE OUT     writes FILE's Workbook stream to OUT
  xls_oracle.py xlrd FILE        prints what xlrd sees, one fact per line
"""
import sys


def ole(path, out):
    import olefile
    with olefile.OleFileIO(path) as f:
        data = f.openstream("Workbook").read()
    with open(out, "wb") as o:
        o.write(data)


def xlrd_dump(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        print("sheet %s" % sheet.name)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                value = repr(cell.value) if cell.ctype == xlrd.XL_CELL_NUMBER else str(cell.value)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str
                print("cell %d %d %d %s | font %s %d %d %d %d | fmt %s | fill %d %d %d | align %d %d %d | border %d %d %d %d"
                      % (r, c, cell.ctype, value, font.name, font.height, font.bold, font.italic,
                         font.colour_index, fmt, xf.background.fill_pattern,
                         xf.background.pattern_colour_index, xf.background.background_colour_index,
                         xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped,
                         xf.border.left_line_style, xf.border.right_line_style, xf.border.top_line_style,
                         xf.border.bottom_line_style))
        for rlo, rhi, clo, chi in sheet.merged_cells:
            print("merge %d %d %d %d" % (rlo, rhi, clo, chi))
        for c, info in sorted(sheet.colinfo_map.items()):
            print("col %d %d %d" % (c, info.width, info.hidden))
        for r, info in sorted(sheet.rowinfo_map.items()):
            print("row %d %d %d" % (r, info.height, info.hidden))
    for name in book.name_obj_list:
        sheet, rlo, rhi, clo, chi = name.area2d()
        print("name %s %s %d %d %d %d" % (name.name, sheet.name, rlo, rhi, clo, chi))


if __name__ == "__main__":
    if sys.argv[1] == "ole":
        ole(sys.argv[2], sys.argv[3])
    else:
        xlrd_dump(sys.argv[2])
