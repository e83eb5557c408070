"""Writes DXF files of every entity kind another program (ezdxf) writes.

  make_entity_files.py FOLDER

writes entities_r12.dxf, entities_r2000.dxf, entities_r2007.dxf and
entities_r2018.dxf into FOLDER: ezdxf's full set of tables (its linetypes,
complex ones with texts and shapes among them, text and dimension styles),
a layer "Walls" (red, DASHED) used as "walls", and in the model space a line,
circle, arc, point, text, solid, 3-D face, trace, 2-D and 3-D polylines, a
polygon mesh, a polyface mesh, a reference with an attribute and an array
reference (by "blk" for the block "BLK", which holds an attribute
definition); from R2000 on also a light-weight polyline with a bulge,
multi-line text, ellipse, spline, ray, construction line, hatches (solid,
edges of every kind, pattern, and from R2007 on a gradient), a leader, a
multileader, a mesh, an image, a wipeout, ACIS bodies, a tolerance, a
multiline, a PDF underlay, a rotated and an arc dimension and from R2007
on a helix; and a line in the paper space.

The files are committed; the script needs ezdxf (/usr/bin/python3 here).
"""
import os
import sys

import ezdxf
from ezdxf.math import Vec2, Vec3
from ezdxf.render.mleader import ConnectionSide


def write(folder, version):
    doc = ezdxf.new(version, setup=True)
    msp = doc.modelspace()
    doc.layers.add("Walls", color=1, linetype="DASHED")
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "walls"})
    msp.add_circle((0, 0), 3)
    msp.add_arc((0, 0), 4, 0, 90)
    msp.add_point((1, 1))
    msp.add_text("Hello", dxfattribs={"style": "OpenSans", "height": 1}).set_placement((0, 5))
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_polyline2d([(0, 0), (5, 5), (10, 0)])
    msp.add_polyline3d([(0, 0, 0), (5, 5, 5), (10, 0, 1)])
    mesh = msp.add_polymesh((3, 3))
    for m in range(3):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    msp.add_polyface().append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    if version != "R12":
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0), (5, 5)], format="xyseb", close=True)
        msp.add_mtext("Multi\\Pline", dxfattribs={"char_height": 1})
        msp.add_ellipse((0, 0), (5, 0), 0.5)
        msp.add_spline([(0, 0), (2, 3), (5, 1), (8, 4)])
        msp.add_ray((0, 0), (1, 1))
        msp.add_xline((0, 0), (1, 0))
        solid = msp.add_hatch(color=2)
        solid.paths.add_polyline_path([(0, 0), (5, 0), (5, 5)], is_closed=True)
        edges = msp.add_hatch().paths.add_edge_path()
        edges.add_line((0, 0), (5, 0))
        edges.add_arc((5, 2.5), 2.5, 270, 90)
        edges.add_ellipse((2.5, 5), (2.5, 0), 0.5, 0, 180)
        edges.add_spline(fit_points=[(0, 5), (0, 2), (0, 0)])
        pattern = msp.add_hatch()
        pattern.set_pattern_fill("ANSI31", scale=0.5)
        pattern.paths.add_polyline_path([(20, 0), (25, 0), (25, 5)], is_closed=True)
        if version >= "R2007":
            gradient = msp.add_hatch()
            gradient.set_gradient((255, 0, 0), (0, 0, 255))
            gradient.paths.add_polyline_path([(30, 0), (35, 0), (35, 5)], is_closed=True)
        msp.add_leader([(0, 0), (5, 5), (7, 5)])
        leader = msp.add_multileader_mtext("Standard")
        leader.set_content("ML")
        leader.add_leader_line(ConnectionSide.left, [Vec3(5, 5)])
        leader.build(Vec2(0, 0))
        msp.add_mesh().vertices = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        image = doc.add_image_def(filename="x.png", size_in_pixel=(64, 64))
        msp.add_image(image, insert=(0, 0), size_in_units=(5, 5))
        msp.add_wipeout([(0, 0), (3, 0), (3, 3)])
        msp.add_body()
        msp.add_region()
        msp.add_3dsolid()
        msp.new_entity("TOLERANCE", {"dimstyle": "Standard", "insert": (0, 0), "content": "{\\Fgdt;j}"})
        msp.add_mline([(0, 0), (5, 5)])
        msp.add_underlay(doc.add_underlay_def("x.pdf", "pdf"), insert=(0, 0))
        if version >= "R2007":
            msp.add_helix(5, 1, 3)
    block = doc.blocks.new("BLK", base_point=(1, 1))
    block.add_line((0, 0), (1, 1))
    block.add_attdef("TAG", (0, 0), "dflt")
    msp.add_blockref("BLK", (10, 10)).add_attrib("TAG", "val", (10, 10))
    msp.add_blockref(
        "blk", (20, 10), dxfattribs={"column_count": 3, "row_count": 2, "column_spacing": 2, "row_spacing": 2}
    )
    if version != "R12":
        msp.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(10, 0)).render()
        msp.add_arc_dim_3p(base=(0, 8), center=(0, 0), p1=(5, 0), p2=(0, 5)).render()
    doc.layout().add_line((0, 0), (10, 10))
    doc.saveas(os.path.join(folder, "entities_%s.dxf" % version.lower()))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for version in ("R12", "R2000", "R2007", "R2018"):
        write(folder, version)


if __name__ == "__main__":
    main()
