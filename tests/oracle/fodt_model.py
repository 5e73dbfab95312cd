#!/usr/bin/env python3
"""Lists what a flat ODT (LibreOffice's --convert-to fodt) holds, one line per paragraph:

    P <align> <margin-left pt> <text-indent pt>
    R <bold> <italic> <underline> <color> <size pt>|<text>
    I <width pt> <height pt>

align is start, end, center or justify; bold, italic and underline are 0 or 1; color is #rrggbb.
Runs of equal formats are joined. With --html the listing is reduced to what HTML keeps: sizes
become the nearest of LibreOffice's seven HTML sizes, justified paragraphs are left-aligned, blanks
at run edges and blank runs are dropped. "--html-listing FILE" reduces a listing read from FILE the
same way. Standard library only."""
import sys
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def points(value):
    """A length ("1.5cm", "12pt", "0.5in", "3mm") in points, rounded."""
    if not value:
        return 0
    units = {"pt": 1.0, "cm": 72 / 2.54, "mm": 72 / 25.4, "in": 72.0, "pc": 12.0, "px": 0.75}
    for unit, factor in units.items():
        if value.endswith(unit):
            try:
                return round(float(value[: -len(unit)]) * factor)
            except ValueError:
                return 0
    return 0


class Styles:
    def __init__(self, root):
        self.props = {}
        self.parent = {}
        for container in ("office:styles", "office:automatic-styles"):
            for node in root.iter(q(*container.split(":"))):
                for st in node.findall(q("style", "style")):
                    name = st.get(q("style", "name"))
                    merged = {}
                    for child in st:
                        merged.update(child.attrib)
                    self.props[(st.get(q("style", "family")), name)] = merged
                    self.parent[(st.get(q("style", "family")), name)] = st.get(q("style", "parent-style-name"))
        self.default = {}
        for node in root.iter(q("style", "default-style")):
            if node.get(q("style", "family")) == "paragraph":
                for child in node:
                    self.default.update(child.attrib)

    def resolved(self, family, name):
        chain = []
        while name and (family, name) in self.props and len(chain) < 32:
            chain.append(self.props[(family, name)])
            name = self.parent[(family, name)]
        out = {}
        for props in reversed(chain):
            out.update(props)
        return out


def fmt(props):
    bold = 1 if props.get(q("fo", "font-weight")) in ("bold", "700", "800", "900") else 0
    italic = 1 if props.get(q("fo", "font-style")) == "italic" else 0
    under = props.get(q("style", "text-underline-style"), "none")
    underline = 0 if under in ("none", "") else 1
    color = props.get(q("fo", "color"), "#000000").lower()
    size = points(props.get(q("fo", "font-size"), "12pt"))
    return (bold, italic, underline, color, size)


def walk(node, styles, base, runs):
    """Collects (format, text) of a paragraph's content in document order."""
    if node.text:
        runs.append((fmt(base), node.text))
    for child in node:
        tag = child.tag
        if tag == q("text", "span"):
            props = dict(base)
            props.update(styles.resolved("text", child.get(q("text", "style-name"))))
            walk(child, styles, props, runs)
        elif tag == q("text", "s"):
            runs.append((fmt(base), " " * int(child.get(q("text", "c"), "1"))))
        elif tag == q("text", "tab"):
            runs.append((fmt(base), "\t"))
        elif tag == q("text", "a"):
            walk(child, styles, base, runs)
        elif tag == q("draw", "frame"):
            runs.append(("image", (points(child.get(q("svg", "width"))), points(child.get(q("svg", "height"))))))
        elif tag in (q("text", "line-break"),):
            runs.append((fmt(base), "\n"))
        elif tag not in (q("text", "bookmark"), q("text", "bookmark-start"), q("text", "bookmark-end"),
                         q("text", "soft-page-break"), q("office", "annotation")):
            walk(child, styles, base, runs)
        if child.tail:
            runs.append((fmt(base), child.tail))


HTML_SIZES = [7, 10, 12, 14, 18, 24, 36]


def html_only(lines):
    out = []
    for line in lines:
        if line.startswith("P "):
            kind, align, left, indent = line.split(" ")
            out.append("P %s %s %s" % ("start" if align == "justify" else align, left, indent))
        elif line.startswith("R "):
            head, text = line.split("|", 1)
            fields = head.split(" ")
            size = min(HTML_SIZES, key=lambda s: abs(s - int(fields[5])))
            head = " ".join(fields[:5] + [str(size)])
            text = text.strip(" ")
            if not text:
                continue
            if out and out[-1].startswith(head + "|"):
                out[-1] += " " + text
            else:
                out.append(head + "|" + text)
        elif line:
            out.append(line)
    return out


def main(path, html=False):
    root = ET.parse(path).getroot()
    styles = Styles(root)
    body = root.find(q("office", "body")).find(q("office", "text"))
    out = []
    for para in body.iter():
        if para.tag not in (q("text", "p"), q("text", "h")):
            continue
        props = dict(styles.default)
        props.update(styles.resolved("paragraph", para.get(q("text", "style-name"))))
        align = props.get(q("fo", "text-align"), "start")
        align = {"left": "start", "right": "end"}.get(align, align)
        out.append("P %s %d %d" % (align, points(props.get(q("fo", "margin-left"))),
                                   points(props.get(q("fo", "text-indent")))))
        runs = []
        walk(para, styles, props, runs)
        joined = []
        for f, text in runs:
            if f == "image":
                joined.append(["image", text])
            elif joined and joined[-1][0] == f:
                joined[-1][1] += text
            else:
                joined.append([f, text])
        for f, text in joined:
            if f == "image":
                out.append("I %d %d" % text)
            elif text:
                out.append("R %d %d %d %s %d|%s" % (f + (text,)))
    if html:
        out = html_only(out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "--html-listing":
        with open(sys.argv[2], encoding="utf-8") as f:
            sys.stdout.write("\n".join(html_only(f.read().split("\n"))) + "\n")
    elif sys.argv[1] == "--html":
        main(sys.argv[2], html=True)
    else:
        main(sys.argv[1])
