#!/usr/bin/env python3
"""Turns an X window dump (xwd -root, 24/32-bit TrueColor) into a PNG, or
prints the colour of one pixel, with nothing but the standard library.

    xwd_to_png.py DUMP.xwd OUT.png
    xwd_to_png.py DUMP.xwd --pixel X Y      prints "R G B" (top-left origin)
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    header_size = struct.unpack(">I", data[:4])[0]
    fields = struct.unpack(">25I", data[:100])
    (_, version, _fmt, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _vclass, red_mask, green_mask, blue_mask, _bits_rgb,
     _entries, ncolors) = fields[:20]
    if version != 7 or bits_per_pixel != 32:
        raise SystemExit(f"{path}: only 32-bit version-7 dumps are read "
                         f"(version {version}, {bits_per_pixel} bits)")
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in (red_mask, green_mask, blue_mask)]

    def rgb(x, y):
        (v,) = struct.unpack_from(order + "I", data, start + y * bytes_per_line + 4 * x)
        return tuple((v >> s) & 0xFF for s in shifts)

    return width, height, rgb


def write_png(path, width, height, rgb):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(rgb(x, y))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
    open(path, "wb").write(png)


def main(argv):
    if len(argv) == 5 and argv[2] == "--pixel":
        _, _, rgb = read_xwd(argv[1])
        print(*rgb(int(argv[3]), int(argv[4])))
    elif len(argv) == 3:
        write_png(argv[2], *read_xwd(argv[1]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
