#!/usr/bin/python3
"""Writes the hostile image files of the reader tests into this folder.

Every file here must be refused by the image library as corrupt. Run once by hand
(needs cjpeg for the valid JPEG the broken ones start from); the output is committed.
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def put(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# ---- BMP ----
def bmp(width=2, height=2, bits=8, planes=1, compression=0, header_size=40, colours_used=0,
        offset=None, pixels=None, table=None, signature=b"BM"):
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, planes, bits, compression, 0, 2835, 2835,
                       colours_used, 0)
    if header_size < 40:
        info = info[:max(header_size, 4)]
    if table is None:
        table = b"".join(bytes((i, i, i, 0)) for i in range(256)) if bits <= 8 else b""
    if pixels is None:
        pixels = bytes(16)
    if offset is None:
        offset = 14 + len(info) + len(table)
    head = signature + struct.pack("<IHHI", 14 + len(info) + len(table) + len(pixels), 0, 0, offset)
    return head + info + table + pixels


put("bmp_huge_size.bmp", bmp(width=0x7FFFFFFF, height=0x7FFFFFFF, bits=24, table=b""))
put("bmp_product_overflow.bmp", bmp(width=65536, height=65536))
put("bmp_negative_width.bmp", bmp(width=-5))
put("bmp_most_negative_height.bmp", bmp(height=-0x80000000))
put("bmp_offset_beyond_end.bmp", bmp(offset=0x7FFFFFF0))
put("bmp_truncated_rows.bmp", bmp(width=64, height=64, pixels=bytes(100)))
put("bmp_zero_bits.bmp", bmp(bits=0))
put("bmp_seven_bits.bmp", bmp(bits=7))
put("bmp_sixty_four_bits.bmp", bmp(bits=64, table=b""))
put("bmp_rle8.bmp", bmp(compression=1))
put("bmp_rle4.bmp", bmp(bits=4, compression=2))
put("bmp_bitfields.bmp", bmp(bits=32, compression=3, table=b""))
put("bmp_header_size_zero.bmp", bmp(header_size=0))
put("bmp_header_size_huge.bmp", bmp(header_size=0xFFFFFFF0))
put("bmp_many_planes.bmp", bmp(planes=0xFFFF))
put("bmp_file_header_only.bmp", b"BM" + struct.pack("<IHHI", 14, 0, 0, 14))
put("bmp_bad_signature.bmp", bmp(signature=b"MB"))
put("bmp_colours_used_huge.bmp", bmp(colours_used=0xFFFFFFFF, table=b"", pixels=b""))

# ---- JPEG ----
with tempfile.TemporaryDirectory() as tmp:
    pgm = os.path.join(tmp, "in.pgm")
    with open(pgm, "wb") as f:
        f.write(b"P5\n16 16\n255\n" + bytes((r * 16 + c) % 256 for r in range(16) for c in range(16)))
    good = subprocess.run(["cjpeg", "-quality", "80", pgm], check=True, capture_output=True).stdout


def sof_at(data):
    i = 2
    while i + 4 < len(data):
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return i
        i += 2 + length
    raise ValueError("no SOF")


def patch(data, at, new):
    return data[:at] + new + data[at + len(new):]


sof = sof_at(good)
put("jpeg_soi_only.jpg", b"\xFF\xD8")
put("jpeg_truncated_half.jpg", good[:len(good) // 2])
put("jpeg_truncated_before_scan.jpg", good[:sof + 12])
put("jpeg_huge_size.jpg", patch(good, sof + 5, struct.pack(">HH", 65500, 65500)))
put("jpeg_zero_width.jpg", patch(good, sof + 7, struct.pack(">H", 0)))
put("jpeg_precision_16.jpg", patch(good, sof + 4, bytes((16,))))
put("jpeg_zero_components.jpg", patch(good, sof + 9, bytes((0,))))
put("jpeg_garbage_after_header.jpg", good[:sof + 20] + bytes(range(256)) * 4)
put("jpeg_no_soi.jpg", good[2:])

# ---- TIFF ----
def tiff(entries, extra=b"", header_offset=8):
    """Little-endian TIFF with one IFD at offset 8; entries are (tag, type, count, value)."""
    entries = sorted(entries)
    ifd = struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        ifd += struct.pack("<HHII", tag, typ, count, value)
    ifd += struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", header_offset) + ifd + extra


def grey_tags(width=4, height=4, offset=200, count=16, photometric=1, bits=8, extra_tags=()):
    tags = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
            (262, 3, 1, photometric), (273, 4, 1, offset), (277, 3, 1, 1), (278, 4, 1, height),
            (279, 4, 1, count)]
    return tags + list(extra_tags)


pixels = bytes(range(16))
put("tiff_header_only.tif", b"II*\x00" + struct.pack("<I", 8))
put("tiff_ifd_beyond_end.tif", tiff([], header_offset=0x7FFFFFF0))
put("tiff_no_width.tif", tiff([t for t in grey_tags() if t[0] != 256]))
put("tiff_huge_size.tif", tiff(grey_tags(width=0x10000000, height=0x10000000)))
put("tiff_strip_beyond_end.tif", tiff(grey_tags(offset=0x7FFFFFF0)))
# A whole strip, but a text tag whose value lies past the end: the file was cut short.
put("tiff_description_beyond_end.tif", tiff(grey_tags(offset=130, extra_tags=[(270, 2, 40, 0x7FFFFF00)]), pixels))
put("tiff_truncated_strip.tif", tiff(grey_tags(width=64, height=64, count=4096, offset=130), bytes(16)))
put("tiff_photometric_7.tif", tiff(grey_tags(offset=130, photometric=7), pixels))
put("tiff_photometric_99.tif", tiff(grey_tags(offset=130, photometric=99), pixels))
put("tiff_palette_without_map.tif", tiff(grey_tags(offset=130, photometric=3), pixels))
put("tiff_zero_bits.tif", tiff(grey_tags(offset=130, bits=0), pixels))
put("tiff_bits_33.tif", tiff(grey_tags(offset=130, bits=33), pixels))
put("tiff_not_tiff.tif", b"this is not a tiff file at all")
