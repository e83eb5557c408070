#!/usr/bin/python3
# Writes mapped_materials.3ds and long_picture_name.3ds for the foreign-model import test
# (ForeignModelsTest.cpp), chunk by chunk from the 3DS format: one object, a
# 20 x 10 strip of four triangles whose mapping coordinates are (x / 20,
# y / 10) at every point, its faces in two material groups taken in turn,
# both materials showing checker.png, with smoothing groups that part the
# points along the groups' seam, the mesh version, master scale and a chunk
# the reader does not know between, the materials after the object.
# long_picture_name.3ds: the same strip with one material whose picture is
# named by a long name with blanks (as writers other than 3D Studio name
# pictures, past its 8.3 names), 'wood planks, diffuse colour 2048.png'.
# Run in this folder: python3 make_mapped_3ds.py
import struct


def chunk(cid, body): return struct.pack('<HI', cid, 6 + len(body)) + body
def text(s): return s.encode('latin-1') + b'\0'
def floats(*v): return struct.pack('<%df' % len(v), *v)
def colour(r, g, b): return chunk(0x0011, bytes((r, g, b)))


def material(name, rgb, picture):
    body = chunk(0xA000, text(name)) + chunk(0xA010, colour(*rgb)) + chunk(0xA020, colour(*rgb))
    body += chunk(0xA200, chunk(0x0030, struct.pack('<H', 100)) + chunk(0xA300, text(picture)))
    return chunk(0xAFFF, body)


points = [(x, y, 0.0) for y in (0.0, 10.0) for x in (0.0, 10.0, 20.0)]
faces = [(0, 1, 4), (0, 4, 3), (1, 2, 5), (1, 5, 4)]
mesh = chunk(0x4110, struct.pack('<H', len(points)) + b''.join(floats(*p) for p in points))
mesh += chunk(0x7777, b'unknown to the reader')
mesh += chunk(0x4140, struct.pack('<H', len(points)) + b''.join(floats(x / 20, y / 10) for x, y, _ in points))
face_list = struct.pack('<H', len(faces)) + b''.join(struct.pack('<4H', a, b, c, 7) for a, b, c in faces)
face_list += chunk(0x4130, text('Plain') + struct.pack('<3H', 2, 0, 2))
face_list += chunk(0x4130, text('Second') + struct.pack('<3H', 2, 1, 3))
face_list += chunk(0x4150, struct.pack('<4I', 1, 1, 2, 2))
mesh += chunk(0x4120, face_list)
strip = chunk(0x4000, text('Strip') + chunk(0x4100, mesh))
editor = chunk(0x3D3E, struct.pack('<I', 3)) + strip + chunk(0x0100, floats(1.0)) + \
    material('Plain', (200, 200, 200), 'checker.png') + material('Second', (120, 120, 120), 'checker.png')
open('mapped_materials.3ds', 'wb').write(chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) + chunk(0x3D3D, editor)))

# One material over all four faces, named by its long picture name.
long_faces = struct.pack('<H', len(faces)) + b''.join(struct.pack('<4H', a, b, c, 7) for a, b, c in faces)
long_faces += chunk(0x4130, text('Plain') + struct.pack('<5H', 4, 0, 1, 2, 3))
long_mesh = chunk(0x4110, struct.pack('<H', len(points)) + b''.join(floats(*p) for p in points))
long_mesh += chunk(0x4140, struct.pack('<H', len(points)) + b''.join(floats(x / 20, y / 10) for x, y, _ in points))
long_mesh += chunk(0x4120, long_faces)
long_editor = chunk(0x3D3E, struct.pack('<I', 3)) + \
    material('Plain', (200, 200, 200), 'wood planks, diffuse colour 2048.png') + \
    chunk(0x4000, text('Strip') + chunk(0x4100, long_mesh))
open('long_picture_name.3ds', 'wb').write(chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) + chunk(0x3D3D, long_editor)))
