/*
 * Renders triangle meshes into an RGB buffer in software and stores such a buffer as a PNG file.
 * DrawTriangles measures the mesh along the camera's axes, projects each corner, fills the faces
 * through the depth buffer of Canvas and counts how many triangles use each edge. Only then does
 * it draw the edges, since the counts decide their colour and the depth buffer decides which are
 * visible. WritePng packs the rows with zlib, wraps them in PNG chunks and moves the finished file
 * into place.
 */
#include "TrianglePicture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>

namespace mesh_test {

namespace {

using Vec3 = std::array<double, 3>;

Vec3 vecOf(CRkPoint3d const& p) {
    return {p.x, p.y, p.z};
}

Vec3 minus(Vec3 const& a, Vec3 const& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double dot(Vec3 const& a, Vec3 const& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(Vec3 const& a, Vec3 const& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 unit(Vec3 const& a) {
    const double n = std::sqrt(dot(a, a));
    // A zero vector stays zero instead of becoming NaN, and callers test for that to detect a
    // missing direction.
    return n > 0.0 ? Vec3{a[0] / n, a[1] / n, a[2] / n} : Vec3{0.0, 0.0, 0.0};
}

// The camera: screen right, screen up and towards the eye, all unit vectors.
struct Camera {
    Vec3 right, up, toEye;
};

Camera cameraFor(PictureView const& view) {
    const double az = view.azimuthDeg * std::numbers::pi / 180.0, el = view.elevationDeg * std::numbers::pi / 180.0;
    Camera c;
    c.toEye = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    // With both angles 0 the eye is along +x, so right becomes +y and up becomes +z. Right is
    // perpendicular to toEye and both have length one, so up needs no scaling.
    c.right = unit(cross(Vec3{0.0, 0.0, 1.0}, c.toEye));
    if (dot(c.right, c.right) == 0.0)  // looking straight down or up
        c.right = {1.0, 0.0, 0.0};
    c.up = cross(c.toEye, c.right);
    return c;
}

// A point on the picture: column, row (from the top) and nearness to the eye.
struct ScreenPoint {
    // A larger depth is nearer to the eye; x and y are continuous, and pixel (0, 0) covers 0 to 1
    // on both.
    double x, y, depth;
};

// Blue for the lowest height, through green, to red for the highest.
std::array<double, 3> heightColour(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Sample values: 0 gives (0.15, 0.3, 1.0), 0.5 gives (0.3, 0.9, 0.3) and 1 gives (1.0, 0.3,
    // 0.15).
    if (t < 0.5)
        return {0.15, 0.3 + 1.2 * t, 1.0 - 1.4 * t};
    return {0.3 + 1.4 * (t - 0.5), 0.9 - 1.2 * (t - 0.5), 0.3 - 0.3 * (t - 0.5)};
}

// Couples the picture with a depth per pixel. Faces and lines both go through plot, the one place
// that clips to the picture and tests depth.
class Canvas {
public:
    // Depth starts at minus infinity, so the first surface drawn at a pixel is accepted whatever
    // its depth.
    Canvas(int width, int height)
        : m_width(width), m_height(height), m_depth(size_t(width) * size_t(height), -HUGE_VAL) {
        m_picture.width = width;
        m_picture.height = height;
        m_picture.rgb.assign(size_t(width) * size_t(height) * 3, 255);
    }

    // Fills the triangle, keeping the nearest surface at each pixel.
    void fill(ScreenPoint const (&p)[3], std::array<double, 3> const& colour) {
        // Twice the signed area. Dividing the edge values by it cancels the sign, so both windings
        // fill alike and the three weights sum to 1.
        const double area = edge(p[0], p[1], p[2].x, p[2].y);
        // The triangle is seen edge-on; there is nothing to fill and the division below would
        // fail.
        if (area == 0.0)
            return;
        const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(m_width - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(m_height - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Coverage is decided at the pixel's centre.
                const double cx = x + 0.5, cy = y + 0.5;
                const double w0 = edge(p[1], p[2], cx, cy) / area, w1 = edge(p[2], p[0], cx, cy) / area,
                             w2 = edge(p[0], p[1], cx, cy) / area;
                // A weight of exactly 0 still counts as inside, so a centre on an edge shared by
                // two triangles is not left blank.
                if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0)
                    continue;
                plot(x, y, w0 * p[0].depth + w1 * p[1].depth + w2 * p[2].depth, colour);
            }
        }
    }

    // Draws the segment where it is not hidden behind a surface (with a small allowance, so that edges
    // lying on the surface show).
    void line(ScreenPoint const& a, ScreenPoint const& b, std::array<double, 3> const& colour, double allowance) {
        // Two samples per pixel along the longer axis leave no gaps: 4 columns by 1 row gives 8
        // steps. At least one step keeps the division below valid when both ends coincide.
        const int steps = std::max(1, int(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) * 2.0)));
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            // Rounding down matters left of and above the picture: -0.5 becomes -1 and is clipped,
            // while a plain cast would draw it in column 0.
            const int x = int(std::floor(a.x + (b.x - a.x) * t)), y = int(std::floor(a.y + (b.y - a.y) * t));
            plot(x, y, a.depth + (b.depth - a.depth) * t + allowance, colour);
        }
    }

    // Moves the pixels out, so it must be the last call on a canvas.
    TrianglePicture take() { return std::move(m_picture); }

private:
    static double edge(ScreenPoint const& a, ScreenPoint const& b, double x, double y) {
        // Cross product of a to b with a to (x, y); its sign tells the side of the edge on which
        // the point lies.
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }

    void plot(int x, int y, double depth, std::array<double, 3> const& colour) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        double& nearest = m_depth[size_t(y) * size_t(m_width) + size_t(x)];
        // Equal depth overwrites, so what is drawn later wins a tie.
        if (depth < nearest)
            return;
        nearest = depth;
        uint8_t* px = &m_picture.rgb[(size_t(y) * size_t(m_width) + size_t(x)) * 3];
        for (int k = 0; k < 3; ++k)
            px[k] = uint8_t(std::lround(std::clamp(colour[k], 0.0, 1.0) * 255.0));
    }

    int m_width, m_height;
    // One entry per pixel, row by row, in the same order as the picture's pixels.
    std::vector<double> m_depth;
    TrianglePicture m_picture;
};

using EdgeKey = std::pair<Vec3, Vec3>;

// Sorting the ends gives both directions of an edge the same key. Coordinates must match exactly,
// so corners that differ by a rounding error give two separate edges.
EdgeKey edgeKey(Vec3 const& a, Vec3 const& b) {
    return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

// A chunk is the data length, a four-character type, the data and a checksum, with the numbers
// stored high byte first. The length counts the data alone, while the checksum covers type and
// data.
void appendChunk(std::string& png, char const* type, std::string const& data) {
    auto put32 = [&png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(char((v >> shift) & 0xff));
    };
    put32(uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<Bytef const*>(body.data()), uInt(body.size()))));
}

}  // namespace

TrianglePicture DrawTriangles(std::vector<CRkTri3d> const& tris, int width, int height, PictureView view) {
    Canvas canvas(width, height);
    if (tris.empty() || width < 1 || height < 1)
        return canvas.take();
    const Camera cam = cameraFor(view);
    double sx0 = HUGE_VAL, sx1 = -HUGE_VAL, sy0 = HUGE_VAL, sy1 = -HUGE_VAL, z0 = HUGE_VAL, z1 = -HUGE_VAL;
    for (CRkTri3d const& t : tris) {
        for (CRkPoint3d const& p : t.pt) {
            const Vec3 v = vecOf(p);
            sx0 = std::min(sx0, dot(v, cam.right));
            sx1 = std::max(sx1, dot(v, cam.right));
            sy0 = std::min(sy0, dot(v, cam.up));
            sy1 = std::max(sy1, dot(v, cam.up));
            z0 = std::min(z0, p.z);
            z1 = std::max(z1, p.z);
        }
    }
    const double margin = 0.05;
    // One scale for both directions keeps the proportions: a 400 by 200 picture of a 4 by 1 extent
    // takes min(360 / 4, 180 / 1) = 90. The 1e-12 floor avoids dividing by zero when the mesh has
    // no extent on an axis.
    const double scale = std::min(width * (1.0 - 2 * margin) / std::max(sx1 - sx0, 1e-12),
                                  height * (1.0 - 2 * margin) / std::max(sy1 - sy0, 1e-12));
    const double cx = (sx0 + sx1) / 2.0, cy = (sy0 + sy1) / 2.0;
    // The middle of the extents lands at the picture's centre. Up is subtracted because rows count
    // downwards, and depth stays in mesh units.
    auto project = [&](Vec3 const& v) {
        return ScreenPoint{width / 2.0 + (dot(v, cam.right) - cx) * scale,
                           height / 2.0 - (dot(v, cam.up) - cy) * scale, dot(v, cam.toEye)};
    };

    std::map<EdgeKey, int> uses;
    for (CRkTri3d const& t : tris) {
        const Vec3 a = vecOf(t.pt[0]), b = vecOf(t.pt[1]), c = vecOf(t.pt[2]);
        const Vec3 n = unit(cross(minus(b, a), minus(c, a)));
        // Skipped before its edges are counted, so a degenerate triangle cannot turn a border edge
        // into an inner one.
        if (dot(n, n) == 0.0)
            continue;
        const ScreenPoint s[3] = {project(a), project(b), project(c)};
        // The absolute value lights front and back alike, between 0.35 edge-on and 1 facing the
        // eye.
        const double lit = 0.35 + 0.65 * std::fabs(dot(n, cam.toEye));
        const double mid = (t.pt[0].z + t.pt[1].z + t.pt[2].z) / 3.0;
        // Heights from 0 to 10 and a mean of 3 give 0.3; a level mesh takes the middle colour, as
        // there is no range to divide by.
        auto colour = heightColour(z1 > z0 ? (mid - z0) / (z1 - z0) : 0.5);
        for (double& k : colour)
            k *= lit;
        canvas.fill(s, colour);
        ++uses[edgeKey(a, b)];
        ++uses[edgeKey(b, c)];
        ++uses[edgeKey(c, a)];
    }
    // Edges after all faces, so that the depth test sees every surface; border edges last, on top.
    const double allowance = 1e-3 * std::max(sx1 - sx0, sy1 - sy0);
    // Two triangles sharing one edge give five keys: the shared one has count 2 and is drawn grey
    // in the first pass, the other four are drawn black in the second.
    for (bool border : {false, true}) {
        for (auto const& [key, count] : uses) {
            if ((count == 1) != border)
                continue;
            canvas.line(project(key.first), project(key.second),
                        border ? std::array<double, 3>{0.0, 0.0, 0.0} : std::array<double, 3>{0.35, 0.35, 0.35},
                        allowance);
        }
    }
    return canvas.take();
}

bool WritePng(std::filesystem::path const& file, TrianglePicture const& picture) {
    // The size must match exactly, because the loop below copies whole rows from the buffer.
    if (picture.width < 1 || picture.height < 1 ||
        picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3)
        return false;
    // Each row starts with filter type 0 (none).
    std::string raw;
    raw.reserve(size_t(picture.height) * (size_t(picture.width) * 3 + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<char const*>(picture.at(0, y)), size_t(picture.width) * 3);
    }
    // The buffer is sized for the worst case; compress2 then puts the real size in packedSize, and
    // the string is cut to it.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<Bytef const*>(raw.data()),
                  uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string header;
    for (uint32_t v : {uint32_t(picture.width), uint32_t(picture.height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(char((v >> shift) & 0xff));
    // The explicit length is needed because the literal holds zero bytes; with the two sizes it
    // makes a 13-byte header.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");

    // Written beside the target so that the rename stays within one folder, and the target name
    // never refers to a half-written file.
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        // Closing first flushes the last bytes, so the test below also catches a late write error
        // as well as a failed open.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

std::filesystem::path ReviewFolder(char const* name) {
    char const* bin = std::getenv("STRATA_BIN_DIR");
    const std::filesystem::path folder =
        (bin && *bin ? std::filesystem::path(bin) : std::filesystem::current_path()) / "test-output" / name;
    // A failure here is not reported; it shows up later, when WritePng cannot create its file in
    // the folder.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace mesh_test
