#!/usr/bin/python3
# Writes the pictures of the orientation and low-depth TIFF tests
# (PictureCheckTest.cpp). Run in this folder with Debian's Python (PIL) and
# ImageMagick's convert: /usr/bin/python3 make_oriented_pictures.py
#
# quadrants-exif<N>.jpg: a camera's picture of orientation N (1 to 8). As it
# is to be shown it is 32 pixels wide and 16 high, its top left quarter red,
# top right green, bottom left blue and bottom right white; its pixels are
# stored turned the other way, as a camera held sideways stores them.
# quadrants-tiff6.tif: the same picture as a TIFF of orientation 6.
# bilevel-*.tif: a scanned drawing of 1 bit a sample, 32 by 16, black but for
# its white bottom right quarter, in the
# compressions scanners write (none, PackBits, LZW, CCITT G3 and G4) and both
# photometric interpretations (0: white is zero, 1: black is zero).
# grey2.tif, grey4.tif, palette.tif: 2- and 4-bit grey and a palette picture
# of few bits of the quadrants.
import subprocess
from PIL import Image, ImageOps

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)


def quadrants():
    picture = Image.new("RGB", (32, 16))
    for x in range(32):
        for y in range(16):
            picture.putpixel((x, y), [[RED, GREEN], [BLUE, WHITE]][y // 8][x // 16])
    return picture


# How a stored picture of each orientation is made from the picture shown:
# the inverse of the turn that shows it.
STORED = {
    1: None,
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_90,  # counter-clockwise; shown turned clockwise
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_270,
}

shown = quadrants()
for orientation, turn in STORED.items():
    stored = shown.transpose(turn) if turn is not None else shown.copy()
    exif = Image.Exif()
    exif[274] = orientation
    name = "quadrants-exif%d.jpg" % orientation
    stored.save(name, quality=95, subsampling=0, exif=exif.tobytes())
    back = ImageOps.exif_transpose(Image.open(name)).convert("RGB")
    assert back.size == (32, 16) and back.getpixel((4, 4))[0] > 200 and back.getpixel((28, 12))[2] > 200, name

stored = shown.transpose(STORED[6])
stored.save("quadrants-tiff6.tif", tiffinfo={274: 6})

bilevel = Image.new("1", (32, 16), 0)
for x in range(16, 32):
    for y in range(8, 16):
        bilevel.putpixel((x, y), 1)
for compression in ["raw", "packbits", "tiff_lzw", "group3", "group4"]:
    bilevel.save("bilevel-%s.tif" % compression, compression=compression)
# The same picture with white as zero, as fax machines and most scanners store it.
subprocess.run(["convert", "bilevel-raw.tif", "-define", "quantum:polarity=min-is-white", "-compress", "None",
                "bilevel-miniswhite.tif"], check=True)
grey = shown.convert("L")
grey.save("/tmp/grey8.png")
for depth in [2, 4]:
    subprocess.run(["convert", "/tmp/grey8.png", "-depth", str(depth), "-compress", "None", "grey%d.tif" % depth],
                   check=True)
shown.save("/tmp/quadrants.png")
subprocess.run(["convert", "/tmp/quadrants.png", "-type", "Palette", "-depth", "4", "-compress", "None",
                "palette.tif"], check=True)
# quadrants-cmyk.tif, quadrants-tiled.tif: the quadrants as a CMYK picture
# and as a picture of 16 by 16 tiles, LZW coded (the TIFF library refuses
# uncompressed tiles of ImageMagick's).
subprocess.run(["convert", "/tmp/quadrants.png", "-colorspace", "CMYK", "-compress", "None", "quadrants-cmyk.tif"],
               check=True)
subprocess.run(["convert", "/tmp/quadrants.png", "-define", "tiff:tile-geometry=16x16", "-compress", "LZW",
                "quadrants-tiled.tif"], check=True)
# quadrants-cmyk-exif6.jpg: a CMYK JPEG (the framework's reader decodes it)
# of orientation 6.
exif = Image.Exif()
exif[274] = 6
shown.transpose(STORED[6]).convert("CMYK").save("quadrants-cmyk-exif6.jpg", quality=95, subsampling=0,
                                                 exif=exif.tobytes())
# quadrants-v2header.bmp: the quadrants as a BMP of 32 bits a pixel whose
# colour masks are in its 52-byte information header, as image editors
# write it (the framework's reader does not decode it).
import struct
rows = b""
for y in reversed(range(16)):
    for x in range(32):
        r, g, b = shown.getpixel((x, y))
        rows += bytes((b, g, r, 0))
header = struct.pack("<IiiHHIIiiII", 52, 32, 16, 1, 32, 3, len(rows), 2835, 2835, 0, 0)
header += struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
with open("quadrants-v2header.bmp", "wb") as out:
    out.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows)
# black-group4.tif: a bilevel scan of 16 by 16 black pixels, CCITT G4 coded
# (a copy serves the view's appearance tests, viewer/view/tests/data).
Image.new("1", (16, 16), 0).save("black-group4.tif", compression="group4")
# bilevel-orientation4.tif, bilevel-orientation6.tif: the bilevel scan stored
# mirrored top to bottom and turned a quarter (orientations 4 and 6), G4 coded.
for orientation in (4, 6):
    bilevel.transpose(STORED[orientation]).save("bilevel-orientation%d.tif" % orientation, compression="group4",
                                                tiffinfo={274: orientation})
# red-over-blue-jpeg.tif, red-over-blue-zip16-tiled.tif,
# red-over-blue-lzw-predictor.tif: 32 by 16 pixels, the top half red and the
# bottom half blue, in codings ImageMagick writes: JPEG coded strips, tiles
# of 16 by 16 pixels of 16 bits a sample in Deflate coding, and LZW with the
# difference predictor.
red_over_blue = ["convert", "-size", "32x16", "xc:red", "-fill", "blue", "-draw", "rectangle 0,8 31,15"]
subprocess.run(red_over_blue + ["-compress", "JPEG", "red-over-blue-jpeg.tif"], check=True)
subprocess.run(red_over_blue + ["-define", "tiff:tile-geometry=16x16", "-compress", "Zip", "-depth", "16",
                                "red-over-blue-zip16-tiled.tif"], check=True)
subprocess.run(red_over_blue + ["-compress", "LZW", "-define", "tiff:predictor=2", "red-over-blue-lzw-predictor.tif"],
               check=True)
