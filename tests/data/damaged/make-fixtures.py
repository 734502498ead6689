#!/usr/bin/env python3
"""Writes the damaged PDF fixtures of this folder: one small page (a line of
text and a blue rectangle) broken in one way each. The encrypted one needs
qpdf. Run it here; the files are committed, so the tests never need it."""
import subprocess

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n0 0 1 rg 72 72 200 100 re f\n"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"


def pdf(objects, xref=True):
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref_at = len(out)
    if xref:
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref_at)
    return out


def stream(data, length=None):
    return b"<< /Length %d >>\nstream\n" % (len(data) if length is None else length) + \
        data + b"\nendstream"


def page(contents=b"4 0 R", font=b"5 0 R"):
    return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents +
            b" /Resources << /Font << /F1 " + font + b" >> >> >>")


def document(content=CONTENT, font=FONT, page_object=None, extra=()):
    return [CATALOG, PAGES, page_object or page(), stream(content), font, *extra]


BAD_FONT = (b"<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FirstChar 32 /LastChar 126"
            b" /Widths [" + b"500 " * 95 + b"] /FontDescriptor 6 0 R >>")
BAD_FONT_DESCRIPTOR = (b"<< /Type /FontDescriptor /FontName /Broken /Flags 32"
                       b" /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200"
                       b" /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>")

long_page = pdf(document(content=CONTENT * 20))
fixtures = {
    "clean.pdf": pdf(document()),
    "content-cut-short.pdf": pdf(document(content=b"BT /F1 24 Tf 72 700 Td (Hel")),
    "operands-left-over.pdf": pdf(document(content=b"1 2 3 4 5 6 7 " + CONTENT + b"9 9\n")),
    "unknown-operator.pdf": pdf(document(content=b"1 0 0 frobnicate\n" + CONTENT)),
    "missing-object.pdf": pdf(document(page_object=page(contents=b"9 0 R"))),
    "broken-object.pdf": pdf([CATALOG, PAGES, page(), b"<< /Length 10 >> strm garbage", FONT]),
    "broken-xref.pdf": pdf(document()).replace(b"0000000000 65535 f \n",
                                               b"00000000zz 65535 f \n", 1),
    "missing-xref.pdf": pdf(document(), xref=False),
    "cut-mid-page.pdf": long_page[:long_page.index(b"stream\n") + 200],
    "font-unloadable.pdf": pdf(document(font=BAD_FONT, extra=(
        BAD_FONT_DESCRIPTOR, stream(b"this is not a TrueType font" * 10)))),
    "missing-font.pdf": pdf(document(page_object=page(font=b"8 0 R"))),
}
for name, data in fixtures.items():
    with open(name, "wb") as out:
        out.write(data)
subprocess.run(["qpdf", "--encrypt", "secret", "owner", "256", "--", "clean.pdf",
                "encrypted.pdf"], check=True)
