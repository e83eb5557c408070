"""Writes the DXF files of radius and diameter dimensions as another program
writes them (ezdxf), with per-dimension style overrides and a trace.

  make_radial_dimension_files.py FOLDER

writes radial_dimensions_r12.dxf and radial_dimensions_r2000.dxf into
FOLDER. Each holds the dimension style Standard (ezdxf's, filled arrows)
and, with their blocks:

  - a radius dimension of the circle about (30, 0) of radius 5, its line at
    45 degrees, whose extended data overrides DIMSCALE 2, DIMLFAC 0.5,
    DIMTAD 0 and DIMJUST 2 (and DIMASZ 1.5 and DIMTXT 3, which are the
    style's alone in the reading program);
  - a radius dimension of the circle about (10, 10) of radius 3 at 120
    degrees, without overrides;
  - a diameter dimension of the circle about (50, 0) of radius 4 at 30
    degrees;
  - a trace of the corners (0, 20), (4, 20), (0, 22), (4, 22).

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import os
import sys

import ezdxf


def write(folder, version):
    doc = ezdxf.new(version, setup=False)
    msp = doc.modelspace()
    msp.add_radius_dim(
        center=(30, 0),
        radius=5,
        angle=45,
        dimstyle="Standard",
        override={"dimscale": 2.0, "dimlfac": 0.5, "dimtad": 0, "dimjust": 2, "dimasz": 1.5, "dimtxt": 3.0},
    ).render()
    msp.add_radius_dim(center=(10, 10), radius=3, angle=120, dimstyle="Standard").render()
    msp.add_diameter_dim(center=(50, 0), radius=4, angle=30, dimstyle="Standard").render()
    msp.add_trace([(0, 20), (4, 20), (0, 22), (4, 22)])
    doc.saveas(os.path.join(folder, "radial_dimensions_%s.dxf" % version.lower()))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000"):
        write(folder, version)


if __name__ == "__main__":
    main()
