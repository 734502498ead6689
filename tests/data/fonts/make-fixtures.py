#!/usr/bin/env python3
"""Writes the font fixtures of this folder: small PostScript and PDF pages
that make Ghostscript 10 load, scan, emulate, substitute and miss fonts.
Run it here; the files are committed, so the tests never need it."""

SJIS_TEXT = "日本語の明朝".encode("cp932")


def findfont_ps(name, text=SJIS_TEXT, comment=""):
    """A page that asks for a font by its name (given as bytes, for names in
    Shift_JIS) and shows text in it."""
    return (b"%!PS\n% " + comment.encode() + b"\n<" + name.hex().encode() + b"> cvn findfont"
            b" 60 scalefont setfont\n50 300 moveto <" + text.hex().encode() + b"> show\nshowpage\n")


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
PAGE = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 400] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>")


def pdf(objects):
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


def stream(data):
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def simple_font_pdf(name):
    """Text in a TrueType font that is not embedded."""
    return pdf([CATALOG, PAGES, PAGE, stream(b"BT /F1 24 Tf 72 300 Td (Hello) Tj ET"),
                b"<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
                b" /FirstChar 32 /LastChar 126 /Widths [" + b"500 " * 95 +
                b"] /FontDescriptor 6 0 R >>",
                b"<< /Type /FontDescriptor /FontName /" + name + b" /Flags 32"
                b" /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200"
                b" /CapHeight 700 /StemV 80 >>"])


def cid_font_pdf(name):
    """Japanese text in a CID font of Adobe-Japan1 that is not embedded."""
    return pdf([CATALOG, PAGES, PAGE,
                stream(b"BT /F1 60 Tf 50 300 Td <04BD04BE04BF0C230C24> Tj ET"),
                b"<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                b" /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
                b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                b" /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>"
                b" /FontDescriptor 7 0 R /DW 1000 >>",
                b"<< /Type /FontDescriptor /FontName /" + name + b" /Flags 6"
                b" /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141"
                b" /CapHeight 700 /StemV 80 >>"])


fixtures = {
    # The Japanese names of the alias block, by findfont with a Shift_JIS CMap.
    "mincho-by-name.ps": findfont_ps("ＭＳ明朝-90ms-RKSJ-H".encode("cp932"),
                                     comment="MS Mincho by its Japanese name"),
    "gothic-by-name.ps": findfont_ps("ＭＳ ゴシック-90ms-RKSJ-H".encode("cp932"),
                                     comment="MS Gothic by its Japanese name"),
    # The same page with the map's own name: the reference.
    "mincho-by-map-name.ps": findfont_ps(b"MS-Mincho-90ms-RKSJ-H", comment="MS-Mincho"),
    # The same page in Courier, what a missing font falls back to.
    "courier.ps": findfont_ps(b"Courier", comment="Courier"),
    # A Japanese name no map has: Hiragino Mincho.
    "unmapped-japanese.ps": findfont_ps("ヒラギノ明朝-90ms-RKSJ-H".encode("cp932"),
                                        comment="a Japanese name no map has"),
    # A font the system has, found by Ghostscript's search of it.
    "system-font.ps": findfont_ps(b"IPAMincho", text=b"Hello", comment="a font of the system"),
    # A font nobody has.
    "missing-font.ps": findfont_ps(b"NoSuchFont-Bold", text=b"Hello", comment="no such font"),
    "helvetica.pdf": simple_font_pdf(b"Helvetica"),
    "unknown-font.pdf": simple_font_pdf(b"FooBar"),
    "gothic.pdf": cid_font_pdf(b"MS-Gothic"),
    "unknown-cid-font.pdf": cid_font_pdf(b"Hoge-W3"),
}
for name, content in fixtures.items():
    with open(name, "wb") as out:
        out.write(content)
