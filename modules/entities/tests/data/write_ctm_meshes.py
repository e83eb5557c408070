#!/usr/bin/env python3
"""Writes the CTM meshes of this folder from the format's own description, not
through OpenCTM: a five-vertex pyramid over a 10 x 6 base whose corner stands
at (100, 200, 0), apex 4 up, in each method (RAW, MG1 with LZMA-packed arrays,
MG2 on a quantising grid), plain and with normals, a UV map, an attribute map
and a comment. Run it in this folder: python3 write_ctm_meshes.py
"""
import lzma
import math
import struct

def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def f32(v): return struct.pack('<f', v)
def string(s):
    b = s.encode('utf-8'); return u32(len(b)) + b

def lzma_pack(data):
    # OpenCTM's packed array: packed size, five LZMA property bytes, raw LZMA1 stream
    lc, lp, pb, dict_size = 3, 0, 2, 1 << 16
    comp = lzma.LZMACompressor(format=lzma.FORMAT_RAW, filters=[{'id': lzma.FILTER_LZMA1, 'lc': lc, 'lp': lp, 'pb': pb, 'dict_size': dict_size}])
    packed = comp.compress(data) + comp.flush()
    props = bytes([(pb * 5 + lp) * 9 + lc]) + struct.pack('<I', dict_size)
    return u32(len(packed)) + props + packed

def interleave(words, size):
    # words: list of 32-bit unsigned, count*size of them; byte planes MSB first, element-major within
    count = len(words) // size
    out = bytearray(count * size * 4)
    for i in range(count):
        for k in range(size):
            w = words[i * size + k] & 0xFFFFFFFF
            out[i + k * count] = (w >> 24) & 0xFF
            out[i + k * count + count * size] = (w >> 16) & 0xFF
            out[i + k * count + 2 * count * size] = (w >> 8) & 0xFF
            out[i + k * count + 3 * count * size] = w & 0xFF
    return bytes(out)

def packed_ints(values, size, signed=False):
    words = []
    for v in values:
        if signed:
            v = (v << 1) if v >= 0 else ((-v << 1) - 1)
        words.append(v & 0xFFFFFFFF)
    return lzma_pack(interleave(words, size))

def packed_floats(values, size):
    return lzma_pack(interleave([struct.unpack('<I', f32(v))[0] for v in values], size))

def delta_indices(indices):
    out = []
    t = len(indices) // 3
    for i in range(t):
        a, b, c = indices[3 * i:3 * i + 3]
        d0 = a - indices[3 * (i - 1)] if i >= 1 else a
        d2 = c - a
        if i >= 1 and a == indices[3 * (i - 1)]:
            d1 = b - indices[3 * (i - 1) + 1]
        else:
            d1 = b - a
        out += [d0, d1, d2]
    return out

def header(method, vertices, indices, uvs, attrs, normals, comment):
    return (b'OCTM' + u32(5) + method + u32(len(vertices) // 3) + u32(len(indices) // 3) + u32(len(uvs)) +
            u32(len(attrs)) + u32(1 if normals else 0) + string(comment))

def write_raw(vertices, indices, normals=None, uvs=(), attrs=(), comment=''):
    out = header(b'RAW\0', vertices, indices, uvs, attrs, normals, comment)
    out += b'INDX' + b''.join(u32(i) for i in indices)
    out += b'VERT' + b''.join(f32(v) for v in vertices)
    if normals: out += b'NORM' + b''.join(f32(v) for v in normals)
    for name, fname, values in uvs: out += b'TEXC' + string(name) + string(fname) + b''.join(f32(v) for v in values)
    for name, values in attrs: out += b'ATTR' + string(name) + b''.join(f32(v) for v in values)
    return out

def write_mg1(vertices, indices, normals=None, uvs=(), attrs=(), comment=''):
    out = header(b'MG1\0', vertices, indices, uvs, attrs, normals, comment)
    out += b'INDX' + packed_ints(delta_indices(indices), 3)
    out += b'VERT' + packed_floats(vertices, 1)  # one run of all coordinates
    if normals: out += b'NORM' + packed_floats(normals, 3)
    for name, fname, values in uvs: out += b'TEXC' + string(name) + string(fname) + packed_floats(values, 2)
    for name, values in attrs: out += b'ATTR' + string(name) + packed_floats(values, 4)
    return out

def write_mg2(vertices, indices, normals=None, uvs=(), attrs=(), comment='', precision=1.0 / 1024,
              divisions=(2, 2, 1), uv_precision=1.0 / 4096, attr_precision=1.0 / 256):
    n = len(vertices) // 3
    lo = [min(vertices[k::3]) for k in range(3)]
    hi = [max(vertices[k::3]) for k in range(3)]
    size = [(hi[k] - lo[k]) / divisions[k] for k in range(3)]
    # 32-bit float arithmetic as the reader does it
    f = lambda x: struct.unpack('<f', f32(x))[0]
    lo = [f(x) for x in lo]; hi = [f(x) for x in hi]
    sizef = [f((hi[k] - lo[k]) / divisions[k]) for k in range(3)]
    grid_idx = []
    cells = []
    for i in range(n):
        c = []
        for k in range(3):
            idx = int(math.floor((vertices[3 * i + k] - lo[k]) / sizef[k])) if sizef[k] > 0 else 0
            c.append(max(0, min(divisions[k] - 1, idx)))
        cells.append(c)
        grid_idx.append(c[0] + divisions[0] * (c[1] + divisions[1] * c[2]))
    ints = []
    prev_grid, prev_dx = 0x7fffffff, 0
    for i in range(n):
        origin = [cells[i][k] * sizef[k] + lo[k] for k in range(3)]
        q = [int(math.floor((vertices[3 * i + k] - origin[k]) / precision + 0.5)) for k in range(3)]
        dx = q[0]
        stored_x = dx - prev_dx if grid_idx[i] == prev_grid else dx
        ints += [stored_x, q[1], q[2]]
        prev_grid, prev_dx = grid_idx[i], dx
    gdelta = [grid_idx[0]] + [grid_idx[i] - grid_idx[i - 1] for i in range(1, n)]
    normal_precision = 1.0 / 256
    out = header(b'MG2\0', vertices, indices, uvs, attrs, normals, comment)
    out += b'MG2H' + f32(precision) + f32(normal_precision) + b''.join(f32(x) for x in lo + hi) + b''.join(u32(d) for d in divisions)
    out += b'VERT' + packed_ints(ints, 3)
    out += b'GIDX' + packed_ints(gdelta, 1)
    out += b'INDX' + packed_ints(delta_indices(indices), 3)
    if normals:
        # magnitude 1, no angle from the smooth normal: the reader gives the smooth normal
        out += b'NORM' + packed_ints([256, 0, 0] * n, 3)
    for name, fname, values in uvs:
        q = [int(math.floor(v / uv_precision + 0.5)) for v in values]
        d = []
        pu = pv = 0
        for i in range(n):
            d += [q[2 * i] - pu, q[2 * i + 1] - pv]; pu, pv = q[2 * i], q[2 * i + 1]
        out += b'TEXC' + string(name) + string(fname) + f32(uv_precision) + packed_ints(d, 2, signed=True)
    for name, values in attrs:
        q = [int(math.floor(v / attr_precision + 0.5)) for v in values]
        d = []
        prev = [0, 0, 0, 0]
        for i in range(n):
            d += [q[4 * i + k] - prev[k] for k in range(4)]; prev = q[4 * i:4 * i + 4]
        out += b'ATTR' + string(name) + f32(attr_precision) + packed_ints(d, 4, signed=True)
    return out


PYRAMID_VERTICES = [100, 200, 0, 110, 200, 0, 110, 206, 0, 100, 206, 0, 105, 203, 4]
PYRAMID_INDICES = [0, 2, 1, 0, 3, 2, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4]
PYRAMID_NORMALS = [0, 0, 1] * 5
PYRAMID_UV = [('Diffuse', 'rock.png', [0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5])]
PYRAMID_ATTRIBUTES = [('Colour', [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0.5, 0.5, 0.5, 1])]
# Two maps of each kind, the second UV map without a file name, and a longer comment.
PYRAMID_TWO_UVS = PYRAMID_UV + [('Detail', '', [0, 0, 4, 0, 4, 2, 0, 2, 2, 1])]
PYRAMID_TWO_ATTRIBUTES = PYRAMID_ATTRIBUTES + [('Weight', [0.25, 0.5, 0.75, 1] * 5)]
TWO_MAPS_COMMENT = 'pyramid with two maps of each kind, written from the format description'

if __name__ == '__main__':
    V, I = PYRAMID_VERTICES, PYRAMID_INDICES
    extras = (PYRAMID_NORMALS, PYRAMID_UV, PYRAMID_ATTRIBUTES)
    meshes = {
        'pyramid_raw.ctm': write_raw(V, I),
        'pyramid_raw_maps.ctm': write_raw(V, I, *extras, comment='pyramid, RAW'),
        'pyramid_mg1.ctm': write_mg1(V, I),
        'pyramid_mg1_maps.ctm': write_mg1(V, I, *extras, comment='pyramid, MG1'),
        'pyramid_mg2.ctm': write_mg2(V, I),
        'pyramid_mg2_maps.ctm': write_mg2(V, I, *extras, comment='pyramid, MG2'),
        'pyramid_raw_twomaps.ctm': write_raw(V, I, PYRAMID_NORMALS, PYRAMID_TWO_UVS, PYRAMID_TWO_ATTRIBUTES,
                                             comment=TWO_MAPS_COMMENT),
        'pyramid_mg1_twomaps.ctm': write_mg1(V, I, PYRAMID_NORMALS, PYRAMID_TWO_UVS, PYRAMID_TWO_ATTRIBUTES,
                                             comment=TWO_MAPS_COMMENT),
        # a coarse vertex precision (1/64) on a finer grid, and other map precisions
        'pyramid_mg2_twomaps.ctm': write_mg2(V, I, None, PYRAMID_TWO_UVS, PYRAMID_TWO_ATTRIBUTES,
                                             comment=TWO_MAPS_COMMENT, precision=1.0 / 64, divisions=(3, 2, 2),
                                             uv_precision=1.0 / 1024, attr_precision=1.0 / 1024),
    }
    for name, data in meshes.items():
        with open(name, 'wb') as out:
            out.write(data)
