"""Writes the DXF files of dimensions as another program writes them (ezdxf).

  make_dimension_files.py FOLDER

writes dimensions_r12.dxf, dimensions_r2000.dxf, dimensions_r2007.dxf and
dimensions_r2018.dxf into FOLDER. Each holds:

  - the text styles Standard and Narrow (width factor 0.7);
  - the dimension styles Standard (ezdxf's, every group written), SITE
    (text style Narrow, text 3.5, arrows 2, extension lines 1.5 beyond and
    0.8 off, gap 1, text colour 3, filled arrows), TICKS (the architectural
    tick block _ARCHTICK as arrow) and BARE, whose record keeps only its
    name, flags and arrow size 3 (group 41): the other groups are left out,
    as R2000 and later writers leave out each variable at its default;
  - dimensions with their blocks: rotated and aligned (SITE), radius (BARE),
    diameter (Standard), angular by three points and by two lines (SITE),
    ordinate (Standard), rotated (TICKS) and, from R2000 on, a rotated one
    whose text is "宽 10".

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import os
import sys

import ezdxf


def strip_dimstyle(path, name, keep):
    """Leaves only the groups `keep` (and the record's head) in the DIMSTYLE
    record called `name`."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8" if "r2007" in path or "r2018" in path else "cp1252").split("\n")
    lines = [line.rstrip("\r") for line in lines]
    pairs = [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    out = []
    i = 0
    while i < len(pairs):
        code, value = pairs[i]
        if code.strip() == "0" and value == "DIMSTYLE":
            j = i + 1
            while j < len(pairs) and pairs[j][0].strip() != "0":
                j += 1
            record = pairs[i:j]
            if any(c.strip() == "2" and v == name for c, v in record):
                head = ("0", "105", "330", "100", "2", "70")
                record = [p for p in record if p[0].strip() in head or p[0].strip() in keep]
            out.extend(record)
            i = j
            continue
        out.append(pairs[i])
        i += 1
    text = "\n".join(c + "\n" + v for c, v in out) + "\n"
    with open(path, "wb") as f:
        f.write(text.encode("utf-8" if "r2007" in path or "r2018" in path else "cp1252"))


def write(folder, version):
    doc = ezdxf.new(version, setup=False)
    doc.styles.new("Narrow", dxfattribs={"font": "txt", "width": 0.7})
    doc.dimstyles.new(
        "SITE",
        dxfattribs={
            "dimtxsty": "Narrow",
            "dimtxt": 3.5,
            "dimasz": 2.0,
            "dimexe": 1.5,
            "dimexo": 0.8,
            "dimgap": 1.0,
            "dimclrt": 3,
            "dimtad": 1,
        },
    )
    ticks = doc.dimstyles.new("TICKS", dxfattribs={"dimtxt": 2.5, "dimasz": 1.0})
    ticks.set_arrows(blk="ARCHTICK")
    doc.dimstyles.new("BARE", dxfattribs={"dimasz": 3.0})
    msp = doc.modelspace()
    msp.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(10, 0), dimstyle="SITE").render()
    msp.add_aligned_dim(p1=(0, 5), p2=(6, 13), distance=2, dimstyle="SITE").render()
    msp.add_radius_dim(center=(30, 0), radius=5, angle=45, dimstyle="BARE").render()
    msp.add_diameter_dim(center=(50, 0), radius=4, angle=30, dimstyle="Standard").render()
    msp.add_angular_dim_3p(base=(75, 5), center=(70, 0), p1=(80, 0), p2=(70, 10), dimstyle="SITE").render()
    msp.add_angular_dim_2l(
        base=(95, 5), line1=((90, 0), (100, 0)), line2=((90, 0), (97, 7)), dimstyle="SITE"
    ).render()
    msp.add_ordinate_x_dim(feature_location=(110, 5), offset=(0, 5), dimstyle="Standard").render()
    msp.add_linear_dim(base=(0, -20), p1=(0, -15), p2=(10, -15), dimstyle="TICKS").render()
    if version != "R12":
        msp.add_linear_dim(base=(0, -33), p1=(0, -30), p2=(10, -30), text="宽 10", dimstyle="SITE").render()
    path = os.path.join(folder, "dimensions_%s.dxf" % version.lower())
    doc.saveas(path)
    strip_dimstyle(path, "BARE", ("41",))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000", "R2007", "R2018"):
        write(folder, version)


if __name__ == "__main__":
    main()
