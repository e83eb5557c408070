"""Writes DXF files of every version ezdxf writes, as another program would.

  make_version_files.py FOLDER

writes versions_r12.dxf, versions_r2000.dxf, versions_r2004.dxf,
versions_r2007.dxf, versions_r2010.dxf, versions_r2013.dxf and
versions_r2018.dxf (the files before R2007 in the code page ANSI_936), and
versions_r2000_ansi_1252.dxf (ANSI_1252: its Chinese names and texts are
\\U+XXXX escapes) into FOLDER. Each holds text styles other than STANDARD
(a narrow obliqued SHX font, a big font, a TrueType font, a fixed height),
layers with colours and linetypes (one off, one frozen, one with a Chinese
name), a block with a base point and an attribute definition placed with an
attribute, texts in those styles and justifications (Chinese among them),
points, lines, circles, arcs, 2-D and 3-D polylines, solids, 3-D faces, a
dimension, from R2000 on a light-weight polyline, a multi-line text and
hatches, entities whose extrusion is (0, 0, -1) and entities at survey
coordinates.

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import os
import sys

import ezdxf

CHINESE_LAYER = "钻孔"


def write(folder, version, encoding):
    doc = ezdxf.new(version)
    if encoding:
        doc.encoding = encoding
    for name in ("DASHED", "CENTER"):
        pattern = {"DASHED": [0.75, 0.5, -0.25], "CENTER": [2.0, 1.25, -0.25, 0.25, -0.25]}[name]
        doc.linetypes.new(name, dxfattribs={"description": name, "pattern": pattern})
    doc.styles.new("Narrow", dxfattribs={"font": "romans.shx", "width": 0.7, "oblique": 15})
    doc.styles.new("HZ", dxfattribs={"font": "txt.shx", "bigfont": "gbcbig.shx", "width": 0.8})
    doc.styles.new("Song", dxfattribs={"font": "simsun.ttf"})
    doc.styles.new("Fixed", dxfattribs={"font": "txt", "height": 5.0, "width": 1.1})
    doc.layers.new("Walls", dxfattribs={"color": 1, "linetype": "DASHED"})
    doc.layers.new(CHINESE_LAYER, dxfattribs={"color": 3, "linetype": "CENTER"})
    doc.layers.new("Off", dxfattribs={"color": -4})
    doc.layers.new("Frozen", dxfattribs={"color": 2}).freeze()
    msp = doc.modelspace()
    msp.add_point((1, 2, 3), dxfattribs={"layer": "Off"})
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "Walls"})
    msp.add_line((0, 0, 1.5), (10, 5, 2.5), dxfattribs={"layer": CHINESE_LAYER, "color": 6, "linetype": "DASHED"})
    msp.add_circle((5, 5), 3, dxfattribs={"color": 2, "layer": "Frozen"})
    msp.add_arc((5, 5), 4, 10, 100)
    msp.add_text("Narrow style", dxfattribs={"style": "Narrow", "height": 2}).set_pos((0, 10))
    msp.add_text("Own width", dxfattribs={"style": "Narrow", "height": 2, "width": 1.25, "rotation": 30}).set_pos(
        (10, 10), align="MIDDLE_CENTER")
    msp.add_text("地质剖面图 ZK-1", dxfattribs={"style": "HZ", "height": 3, "layer": CHINESE_LAYER}).set_pos((0, 20))
    msp.add_text("宋体", dxfattribs={"style": "Song", "height": 2.5}).set_pos((0, 25), (20, 25), align="FIT")
    msp.add_text("%%c100 45%%d", dxfattribs={"height": 2}).set_pos((0, 30))
    msp.add_text("fixed", dxfattribs={"style": "Fixed", "height": 5}).set_pos((0, 35), align="RIGHT")
    p = msp.add_polyline2d([(0, 40), (5, 45), (10, 40)], dxfattribs={"layer": "Walls", "closed": True})
    p.vertices[0].dxf.bulge = 0.5
    p.vertices[1].dxf.start_width = 0.25
    p.vertices[1].dxf.end_width = 0.5
    msp.add_polyline3d([(0, 50, 0), (5, 55, 5), (10, 50, 1)])
    msp.add_solid([(0, 80), (2, 80), (0, 82), (2, 82)], dxfattribs={"color": 1})
    msp.add_3dface([(0, 90, 0), (1, 90, 0), (1, 91, 1), (0, 91, 0)])
    # Mirrored entities (extrusion (0, 0, -1)).
    msp.add_circle((5, 5), 2, dxfattribs={"extrusion": (0, 0, -1), "color": 4})
    msp.add_arc((5, 5), 6, 0, 90, dxfattribs={"extrusion": (0, 0, -1), "color": 4})
    msp.add_text("MIRR", dxfattribs={"extrusion": (0, 0, -1), "height": 1}).set_pos((3, 3))
    # Survey coordinates.
    msp.add_line((500000.125, 3500000.5), (500100.75, 3500050.25))
    msp.add_text("BH-7", dxfattribs={"height": 2.5}).set_pos((500060.5, 3500030.75))
    block = doc.blocks.new("孔口", base_point=(1, 1))
    block.add_circle((1, 1), 1)
    block.add_text("块内", dxfattribs={"style": "HZ", "height": 0.5}).set_pos((1, 2.5))
    block.add_attdef("NO", (1, -1), "ZK?", dxfattribs={"height": 0.5})
    reference = msp.add_blockref("孔口", (40, 40), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45})
    reference.add_attrib("NO", "ZK-12", (41, 38), dxfattribs={"height": 0.5})
    msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0)).render()
    if version != "R12":
        msp.add_lwpolyline([(0, 60, 0, 0, 0.5), (5, 60), (5, 65)], format="xyseb", close=True)
        msp.add_mtext("多行", dxfattribs={"char_height": 1, "insert": (0, 70)})
        hatch = msp.add_hatch(color=3)
        hatch.paths.add_polyline_path([(50, 0), (55, 0), (55, 5)], is_closed=True)
    suffix = "_ansi_1252" if encoding == "cp1252" else ""
    doc.saveas(os.path.join(folder, "versions_%s%s.dxf" % (version.lower(), suffix)))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"):
        write(folder, version, "gbk" if version < "R2007" else None)
    write(folder, "R2000", "cp1252")


if __name__ == "__main__":
    main()
