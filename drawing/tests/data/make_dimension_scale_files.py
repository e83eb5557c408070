"""Writes the DXF files of dimensions whose style draws them at a scale
(DIMSCALE), as drawings in millimetres at 1:100 have them, and of
dimensions that override their style's scale, text format and sizes.

  make_dimension_scale_files.py FOLDER

writes dimension_scale_r12.dxf and dimension_scale_r2000.dxf into FOLDER.
Each holds the dimension styles

  MM100  DIMSCALE 100, text and arrows 2.5, extension lines 0.625 off and
         1.25 beyond, gap 0.625, two decimals, trailing zeros left out (DIMZIN 8)
  MM0    as MM100 but DIMSCALE 0 (the scale of a paper-space viewport)

and, in MM100 unless said otherwise:
  0  a rotated dimension of (0, 0) and (5003.3, 0), its line at y = -1000;
  1  the same in the row y = -10000, overriding DIMSCALE with 50;
  2  the same in the row y = -20000, overriding DIMDEC 3, DIMZIN 0,
     DIMPOST "<> mm", DIMRND 0.25, DIMTXT 5 and DIMASZ 4;
  3  the same in the row y = -30000 in MM0;
  4  a radius dimension of the circle about (0, -50000) of radius 3000
     through (1800, -47600);
  5  an angular dimension of the vertex (10000, -50000), legs to
     (20000, -50000) and (10000, -40000), arc through (15000, -45000).

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import os
import sys

import ezdxf

STYLE = {"dimscale": 100.0, "dimtxt": 2.5, "dimasz": 2.5, "dimexo": 0.625, "dimexe": 1.25, "dimgap": 0.625,
         "dimdec": 2, "dimzin": 8}
LENGTH = 5003.3


def write(folder, version):
    doc = ezdxf.new(version, setup=False)
    doc.dimstyles.new("MM100", dxfattribs=STYLE)
    doc.dimstyles.new("MM0", dxfattribs=dict(STYLE, dimscale=0.0))
    msp = doc.modelspace()

    def rotated(row, style="MM100", override=None):
        y = -10000.0 * row
        msp.add_linear_dim(base=(0, y - 1000), p1=(0, y), p2=(LENGTH, y), dimstyle=style,
                           override=override).render()

    rotated(0)
    rotated(1, override={"dimscale": 50.0})
    rotated(2, override={"dimdec": 3, "dimzin": 0, "dimpost": "<> mm", "dimrnd": 0.25, "dimtxt": 5.0,
                         "dimasz": 4.0})
    rotated(3, style="MM0")
    msp.add_radius_dim(center=(0, -50000), radius=3000, angle=53.13010235415598, dimstyle="MM100").render()
    msp.add_angular_dim_3p(base=(15000, -45000), center=(10000, -50000), p1=(20000, -50000), p2=(10000, -40000),
                           dimstyle="MM100").render()
    path = os.path.join(folder, "dimension_scale_%s.dxf" % version.lower())
    doc.saveas(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000"):
        write(folder, version)


if __name__ == "__main__":
    main()
