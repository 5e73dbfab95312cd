#!/usr/bin/python3
# Dumps what LibreOffice read from XLS files: one headless run converts them all to flat ODS, then every
# sheet's protection and every non-empty cell (type, value, formula, font, fill, alignment, border, format).
# Usage: xls_lo_oracle.py OUTDIR FILE.xls... ; prints "file NAME" before each file's lines.
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
}


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def styles_of(root):
    cell, data = {}, {}
    base = None
    for parent in (root.find(q("office:styles")), root.find(q("office:automatic-styles"))):
        if parent is None:
            continue
        for el in parent:
            name = el.get(q("style:name"))
            if el.tag == q("style:style") and el.get(q("style:family")) == "table-cell":
                cell[name] = el
            elif el.tag == q("style:default-style") and el.get(q("style:family")) == "table-cell":
                base = el
            elif el.tag.startswith("{%s}" % NS["number"]):
                if name == "N0" or len(el) == 0:
                    data[name] = "-"  # the general format, spelt out
                    continue
                num = el.find(q("number:number"))
                places = num.get(q("number:decimal-places")) if num is not None else "-"
                data[name] = "%s/%s" % (el.tag.split("}")[1], places)
    cell[None] = base  # the document's default cell properties, beneath every chain
    return cell, data


def style_text(name, cell, data):
    props = {}
    chain = []
    while name and name in cell and name not in chain:
        chain.append(name)
        name = cell[name].get(q("style:parent-style-name"))
    if cell.get(None) is not None:
        chain.append(None)
    for n in reversed(chain):  # the default first, then the parent, the cell's own style over it
        el = cell[n]
        for sub in el:
            props.update(sub.attrib)
        if el.get(q("style:data-style-name")):
            props["fmt"] = data.get(el.get(q("style:data-style-name")), "?")
    pick = lambda k, d="-": props.get(q(k), d)
    return "font %s %s %s %s | fill %s | align %s | left %s | fmt %s" % (
        pick("style:font-name"), pick("fo:font-size"), pick("fo:font-weight", "normal"), pick("fo:font-style", "normal"),
        pick("fo:background-color", "transparent"), pick("fo:text-align", "-"), pick("fo:border-left", "none"),
        props.get("fmt", "-"))


def dump(path, out):
    root = ET.parse(path).getroot()
    cell_styles, data_styles = styles_of(root)
    body = root.find(q("office:body")).find(q("office:spreadsheet"))
    out.append("structure-protected %s" % body.get(q("table:structure-protected"), "false"))
    for table in body.iter(q("table:table")):
        sheet = table.get(q("table:name"))
        out.append("sheet %s protected %s" % (sheet, table.get(q("table:protected"), "false")))
        # A cell without a style of its own takes its row's, else its column's default cell style.
        col_styles = []
        for tcol in table.iter(q("table:table-column")):
            n = min(int(tcol.get(q("table:number-columns-repeated"), "1")), 1024)
            col_styles += [tcol.get(q("table:default-cell-style-name"), "Default")] * n
        row = 0
        for tr in table.iter(q("table:table-row")):
            rrep = int(tr.get(q("table:number-rows-repeated"), "1"))
            row_style = tr.get(q("table:default-cell-style-name"))
            col = 0
            for tc in tr:
                if tc.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                    continue
                crep = int(tc.get(q("table:number-columns-repeated"), "1"))
                kind = tc.get(q("office:value-type"))
                if kind and tc.tag == q("table:table-cell"):
                    para = tc.find(q("text:p"))
                    value = tc.get(q("office:value")) or tc.get(q("office:boolean-value")) or \
                        tc.get(q("office:date-value")) or ("".join(para.itertext()) if para is not None else "")
                    formula = tc.get(q("table:formula"), "")
                    out.append("cell %s!%s%d %s %s %s | %s" % (
                        sheet, col_name(col), row + 1, kind, value, formula,
                        style_text(tc.get(q("table:style-name")) or row_style or
                                   (col_styles[col] if col < len(col_styles) else "Default"),
                                   cell_styles, data_styles)))
                col += crep
            row += rrep


def main():
    outdir, files = sys.argv[1], sys.argv[2:]
    profile = os.path.join(outdir, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                    "--convert-to", "fods", "--outdir", outdir] + files,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
    for f in files:
        lines = []
        name = os.path.splitext(os.path.basename(f))[0]
        fods = os.path.join(outdir, name + ".fods")
        print("file " + name)
        if not os.path.exists(fods):
            print("not converted")
            continue
        dump(fods, lines)
        print("\n".join(lines))


main()
