"""Writes the DXF files of dimensions whose texts, text positions and
directions another program (ezdxf) leaves to the reader to work out.

  make_dimension_text_files.py FOLDER

writes dimension_texts_r12.dxf and dimension_texts_r2000.dxf into FOLDER.
Each holds dimension styles that format the measurement:

  DEC3    three decimals, trailing zeros kept (DIMZIN 0)
  TRIM    three decimals, trailing zeros left out (DIMZIN 8)
  LEAD    two decimals, the leading zero left out (DIMZIN 4)
  BOTH    two decimals, leading and trailing zeros left out (DIMZIN 12)
  ROUND   rounded to 0.25 (DIMRND), two decimals, zeros kept
  POST    one decimal and the text "<> m" round it (DIMPOST)
  SUFFIX  one decimal and the suffix "mm" (DIMPOST without "<>")
  FACTOR  measurements times 10 (DIMLFAC)

and rotated dimensions, each in the row y = -10 * n (n counted from 0):
the measured points (0, y) and (12.4, y) (0.5 apart for LEAD and BOTH,
1.24 apart for FACTOR), the dimension line at y - 3, in the styles above
with the measured value as text, then in ezdxf's Standard (two decimals,
trailing zeros left out) with the texts "" (no group 1), "<>", "L=<> m",
" " (no text), "<> x <>" and "L=<" (an unterminated "<>"), then one with
its text moved by the user to (4, y + 2) (flag 128, group 11), then one
whose DIMLFAC 2 is its own (an override in its extended data).

After them, in Standard:
  - an aligned dimension (kind 1) of (0, -200) and (6, -192), 2 off the
    line, without group 50;
  - an aligned dimension of (20, -200) and (26, -192) whose group 50 says 30
    degrees, which an aligned dimension does not use;
  - a radius dimension of the circle about (50, -200) of radius 5 through
    (53, -196) with its measured text, and one through (47, -196) whose text
    was moved to (41, -188) (on the line from the centre through that point);
  - an angular dimension of the vertex (70, -200), legs to (80, -200) and
    (70, -190), arc through (75, -195), with its measured text, and one
    whose text was moved to (85, -185).

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import math
import os
import sys

import ezdxf

STYLES = [
    ("DEC3", {"dimdec": 3, "dimzin": 0}, 12.4),
    ("TRIM", {"dimdec": 3, "dimzin": 8}, 12.5),
    ("LEAD", {"dimdec": 2, "dimzin": 4}, 0.5),
    ("BOTH", {"dimdec": 2, "dimzin": 12}, 0.5),
    ("ROUND", {"dimdec": 2, "dimzin": 0, "dimrnd": 0.25}, 12.4),
    ("POST", {"dimdec": 1, "dimzin": 0, "dimpost": "<> m"}, 12.4),
    ("SUFFIX", {"dimdec": 1, "dimzin": 0, "dimpost": "<>mm"}, 12.4),
    ("FACTOR", {"dimdec": 2, "dimzin": 8, "dimlfac": 10.0}, 1.24),
]

TEXTS = ["", "<>", "L=<> m", " ", "<> x <>", "L=<"]


def write(folder, version):
    doc = ezdxf.new(version, setup=False)
    for name, attribs, _ in STYLES:
        doc.dimstyles.new(name, dxfattribs=attribs)
    msp = doc.modelspace()
    row = 0

    def y():
        return -10.0 * row

    for name, _, length in STYLES:
        msp.add_linear_dim(base=(0, y() - 3), p1=(0, y()), p2=(length, y()), dimstyle=name).render()
        row += 1
    for text in TEXTS:
        dim = msp.add_linear_dim(base=(0, y() - 3), p1=(0, y()), p2=(12.4, y()), text=text or "<>",
                                 dimstyle="Standard")
        dim.render()
        if text == "":
            dim.dimension.dxf.discard("text")
        row += 1
    msp.add_linear_dim(base=(0, y() - 3), p1=(0, y()), p2=(12.4, y()), location=(4, y() + 2),
                       dimstyle="Standard").render()
    row += 1
    msp.add_linear_dim(base=(0, y() - 3), p1=(0, y()), p2=(6.2, y()), dimstyle="Standard",
                       override={"dimlfac": 2.0}).render()
    row += 1

    # ezdxf writes aligned dimensions as rotated ones along their points:
    # these are made aligned (kind 1) after their blocks were rendered.
    for x, angle in ((0, None), (20, 30.0)):
        dim = msp.add_aligned_dim(p1=(x, -200), p2=(x + 6, -192), distance=2, dimstyle="Standard")
        dim.render()
        dim.dimension.dxf.dimtype = 1 | 32
        if angle is None:
            dim.dimension.dxf.discard("angle")
        else:
            dim.dimension.dxf.angle = angle
    # Points on the curve at (53, -196) and (47, -196), which the two
    # decimals of the R12 form keep as they are.
    msp.add_radius_dim(center=(50, -200), radius=5, angle=math.degrees(math.atan2(4, 3)),
                       dimstyle="Standard").render()
    msp.add_radius_dim(center=(50, -200), radius=5, angle=math.degrees(math.atan2(4, -3)), location=(41, -188),
                       dimstyle="Standard").render()
    msp.add_angular_dim_3p(base=(75, -195), center=(70, -200), p1=(80, -200), p2=(70, -190),
                           dimstyle="Standard").render()
    msp.add_angular_dim_3p(base=(75, -195), center=(70, -200), p1=(80, -200), p2=(70, -190),
                           location=(85, -185), dimstyle="Standard").render()

    # DIMPOST without "<>" is a suffix, which ezdxf's renderer refuses: the
    # style says so once the blocks are rendered.
    doc.dimstyles.get("SUFFIX").dxf.dimpost = "mm"
    path = os.path.join(folder, "dimension_texts_%s.dxf" % version.lower())
    doc.saveas(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000"):
        write(folder, version)


if __name__ == "__main__":
    main()
