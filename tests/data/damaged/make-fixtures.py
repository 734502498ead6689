#!/usr/bin/env python3
"""Writes the damaged PDF fixtures of this folder: one small page (a line of
text and a blue rectangle) broken in one way each. The encrypted one needs
qpdf, the cut-off JPEG Ghostscript (to make the JPEG). Run it here; the files
are committed, so the tests never need it."""
import struct
import subprocess
import zlib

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


def image_document(image_entries, data):
    """A page that draws one image over the text's place, and the rectangle."""
    content = b"q 200 0 0 200 72 400 cm /Im1 Do Q\n0 0 1 rg 72 72 200 100 re f\n"
    resources = b"<< /XObject << /Im1 5 0 R >> >>"
    image = (b"<< /Type /XObject /Subtype /Image " + image_entries + b" /Length %d >>\nstream\n"
             % len(data) + data + b"\nendstream")
    page_object = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                   b" /Resources " + resources + b" >>")
    return pdf([CATALOG, PAGES, page_object, stream(content), image])


def jbig2_segment(number, segment_type, data):
    """An embedded JBIG2 segment: number, type, no referred-to segments, page 1."""
    return struct.pack(">IBBBI", number, segment_type, 0, 1, len(data)) + data


def undecodable_jbig2():
    """A refinement region with nothing to refine: jbig2dec gives up on it."""
    page_information = struct.pack(">IIIIBH", 64, 64, 0, 0, 0, 0)
    region = struct.pack(">IIIIB", 64, 64, 0, 0, 0)
    return (jbig2_segment(0, 48, page_information) +
            jbig2_segment(1, 42, region + b"\x00" * 5 + b"\xff" * 20))


def small_jpeg():
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-g64x64",
                    "-sOutputFile=small.jpg", "-c",
                    "0.5 setgray 0 0 64 64 rectfill 1 0 0 setrgbcolor 10 10 30 30 rectfill showpage"],
                   check=True)
    with open("small.jpg", "rb") as image:
        data = image.read()
    subprocess.run(["rm", "small.jpg"], check=True)
    return data


# A font name holding "#00" (Ghostscript prints the zero byte as it is) on
# page 1, and page 2's contents missing.
NUL_FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /F#00x >>"
nul_font_pages = b"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"
second_page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 9 0 R >>"
fixtures["nul-in-font-name.pdf"] = pdf(
    [CATALOG, nul_font_pages, page(), stream(CONTENT), NUL_FONT, second_page])
fixtures["image-jbig2-undecodable.pdf"] = image_document(
    b"/Width 64 /Height 64 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode",
    undecodable_jbig2())
# A PNG predictor row whose filter type is 7 (there are five, 0 to 4).
fixtures["image-flate-bad-predictor.pdf"] = image_document(
    b"/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode"
    b" /DecodeParms << /Predictor 15 /Columns 16 /Colors 3 >>",
    zlib.compress((b"\x07" + b"\x80" * 48) * 16))
jpeg = small_jpeg()
fixtures["image-dct-cut-short.pdf"] = image_document(
    b"/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
    jpeg[:len(jpeg) // 3])



def long_document(pages, missing_contents=()):
    """pages pages, each with its number and a rectangle; the pages named in
    missing_contents refer to contents that are not there."""
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(pages))
    objects = [CATALOG, b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages]
    font_number = 3 + 2 * pages
    for i in range(pages):
        contents = b"999 0 R" if i + 1 in missing_contents else b"%d 0 R" % (4 + 2 * i)
        objects.append(page(contents=contents, font=b"%d 0 R" % font_number))
        text = (b"BT /F1 24 Tf 72 700 Td (Page %d) Tj ET\n0 0 1 rg 72 %d 200 100 re f\n"
                % (i + 1, 72 + 5 * i))
        objects.append(stream(text))
    objects.append(FONT)
    return pdf(objects)


# Long documents, for runs over page ranges: one clean, one with a damaged
# page in the middle, one whose cross-reference is repaired when it is
# opened, one whose last page is damaged.
fixtures["long-clean.pdf"] = long_document(40)
fixtures["long-damaged-page.pdf"] = long_document(40, missing_contents=(20,))
fixtures["long-repaired-xref.pdf"] = long_document(40).replace(
    b"0000000000 65535 f \n", b"00000000zz 65535 f \n", 1)
fixtures["long-last-page-damaged.pdf"] = long_document(40, missing_contents=(40,))

for name, data in fixtures.items():
    with open(name, "wb") as out:
        out.write(data)
subprocess.run(["qpdf", "--encrypt", "secret", "owner", "256", "--", "clean.pdf",
                "encrypted.pdf"], check=True)
