#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkTri3d.h"
#include "math/mesh/TriID.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads triangle lists from 3DS (3D Studio chunk format) files and writes
// triangle lists to them: little-endian chunks, single-precision vertices,
// 16-bit counts and indices. Only the vertex and face lists of the triangle
// meshes in the 3D-editor section are read; everything else is passed over.
//
// digits (both directions): 0 or more rounds every coordinate to that many
// decimals, half away from zero; below 0 keeps coordinates as they are.
class STRATABUILD_API CDealFile3ds {
public:
    CDealFile3ds();

    // Appends the file's triangles to tris; 1 when tris is not empty
    // afterwards, else 0. A file that cannot be read, or whose chunk lengths,
    // names or counts run past their enclosing chunk, adds nothing.
    int LoadFrom3ds(std::wstring const& fileName, int digits, std::vector<CRkTri3d>& tris);
    // Writes tris with shared corners; 1 when the file was written, 0 when
    // tris is empty, a coordinate is not a finite number or lies beyond the
    // single-precision range, or the file cannot be written (an existing
    // file then stays as it was). More than 65535 vertices or faces go into several
    // mesh objects, named "0", "1", ..., that LoadFrom3ds joins back.
    int SaveTo3ds(std::wstring const& fileName, int digits, std::vector<CRkTri3d> const& tris);

private:
    class ChunkReader;
    // One body: the byte array SaveTo3ds fills and WriteOneBody reads.
    using Body = std::vector<std::uint8_t>;

    // Searches forward from the reader's position for chunk id below limit;
    // true with chunkEnd set and the reader at the chunk's data when found.
    // A header whose length is below 6 or runs past limit marks the file
    // damaged and ends the search at limit.
    bool enterChunk(ChunkReader& file, int id, std::uint64_t limit, std::uint64_t& chunkEnd);
    std::uint32_t readShort(ChunkReader& file);
    std::uint32_t readLong(ChunkReader& file);
    // Skips the bytes up to and including the next NUL before limit; false
    // (damaged) when there is none. The name itself is not kept.
    bool readString(ChunkReader& file, std::uint64_t limit);
    void readVertList(ChunkReader& file, int count, int digits, std::vector<CRkPoint3d>& vertices);
    void readFaceList(ChunkReader& file, int count, int indexOffset, std::vector<RkWqdGeo::_sTri_ID>& faces);
    // Reads one mesh chunk whose data starts at the reader's position; false
    // when it lacks its vertex or face list or a count runs past its chunk.
    bool readMesh(ChunkReader& file, std::uint64_t meshEnd, int digits, std::vector<CRkPoint3d>& vertices,
                  std::vector<RkWqdGeo::_sTri_ID>& faces);

    // value rounded to digits decimals (half away from zero); unchanged when
    // digits is below 0 or the scaled value is too large to carry decimals.
    static double UniformDouble(double value, int digits);
    // Shares equal corners into one vertex list; one face per triangle, in
    // order. Each corner takes the last listed point equal to it (each
    // coordinate within 1e-6) or is appended.
    static bool TrisTrans(std::vector<CRkTri3d> const& tris, std::vector<CRkPoint3d>& vertices,
                          std::vector<RkWqdGeo::_sTri_ID>& faces);
    // Splits the shared mesh into bodies of at most 65535 vertices and faces.
    static std::vector<Body> MakeBodies(std::vector<CRkPoint3d> const& vertices,
                                        std::vector<RkWqdGeo::_sTri_ID> const& faces, int digits);
    // Writes the file from the bodies through a temporary file; 1 on success.
    int Write3DS(std::wstring const& fileName, std::vector<Body> const& bodies);
    // Appends one object chunk to out and returns its length.
    std::uint32_t WriteOneBody(Body const& body, std::string& out);
    // Appends the low wordWidth (or idWidth, lengthWidth) bytes of chunkWord.
    void putWord(std::string& out, int width);

    std::uint32_t chunkWord = 0;
    std::int32_t idWidth = 2;
    std::int32_t floatWidth = 4;
    std::int32_t doubleWidth = 8;
    std::int32_t wordWidth = 2;
    std::int32_t lengthWidth = 4;
};
