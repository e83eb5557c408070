#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

#include <cstdint>
#include <istream>

class HvDbCmColor;
class RkDbEntity;
class RkGeMatrix;
class RkGeVector;
struct RkGeTriangle;

// Four corners of one face, in order.
struct MUROVANTEX_API RkGiQuadCorners {
    RkGePoint corners[4];
};

// Three corners of one triangle, in order.
struct MUROVANTEX_API RkGiTriangleCorners {
    RkGePoint corners[3];
};

// The drawing operations through which a drawable builds its scene geometry.
// The graphics library implements them; nothing in the database library does.
// Point arrays hold pointers to points that the caller owns unless their
// element type is the point itself; paths are wide unless typed char. Line
// mode non-zero draws faces as wire frame. Each operation answers 1 when it
// added geometry or did its work, 0 otherwise (no node under construction, an
// unreadable file, empty input).
class MUROVANTEX_API RkGiGeometry : public HvRxObject {
    HVRX_DECLARE_MEMBERS(RkGiGeometry)

public:
    ~RkGiGeometry() override = default;

    // 1: applies the entity's material to the geometry under construction.
    virtual bool applyEntityMaterial(RkDbEntity* entity) = 0;
    // 2: stores a context pointer of the implementation; null keeps the stored one.
    virtual int setDrawContext(void* context) = 0;
    // 3: 1 when a context is stored and the object is a graphics entity.
    virtual int isContextEntity(HvRxObject* object) = 0;
    // 4: upright cylinder.
    virtual int cylinder(const RkGePoint& baseCentre, double radius, double height) = 0;
    // 5: sweeps the section outline along the path.
    virtual int sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) = 0;
    // 6: box with faces parallel to the axes.
    virtual int box(const RkGePoint& corner, double lengthX, double lengthY, double height, int spare) = 0;
    // 7: a 3DS model read from the stream; the path's folder is searched for its pictures.
    virtual int model3dsFromStream(const wchar_t* path, std::istream& stream, int spare) = 0;
    // 8: a model file placed by rotation about the axis, uniform scale and insertion point.
    virtual int modelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                            double scale) = 0;
    // 9: reads the first `length` bytes of the file into `buffer`, then draws them as operation 7.
    virtual int model3dsFromFile(const wchar_t* path, int32_t length, unsigned char* buffer) = 0;
    // 10: a model file with smoothed normals.
    virtual int modelSmoothed(const wchar_t* path) = 0;
    // 11: a 3DS model held in memory; its pictures come from the path's folder.
    virtual int model3dsFromMemory(const wchar_t* path, int32_t length, const unsigned char* bytes,
                                   KtArray<unsigned char*>& textureData, KtArray<int32_t>& textureLengths,
                                   KtArray<wchar_t*>& textureNames) = 0;
    // 12: the file's size in bytes.
    virtual int model3dsFileSize(const wchar_t* path, int32_t& length) = 0;
    // 13: the number of textures of the last model, and the sizes of one
    // image record (240 bytes) and one texture record (400 bytes).
    virtual int modelTextureCount(int32_t& count, int32_t& imageRecordSize, int32_t& textureRecordSize) = 0;
    // 14: per texture of the last model: its image and texture records into
    // the caller's buffers (where given), and a copy of its pixels with their
    // byte count (pixel buffers allocated with acdbAlloc).
    virtual int modelTextureImagesOut(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                                      KtArray<unsigned char*>& textureRecords,
                                      KtArray<int32_t>& pixelByteCounts) = 0;
    // 15: textures rebuilt from such records onto the last model.
    virtual int modelTextureImagesIn(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                                     KtArray<unsigned char*>& textureRecords, KtArray<int32_t>& pixelByteCounts) = 0;
    // 16: the picture files of the last model: bytes, byte counts, names and
    // name lengths (counting the terminating zero), all allocated with acdbAlloc.
    virtual int modelTextures(int32_t& count, KtArray<unsigned char*>& data, KtArray<int32_t>& lengths,
                              KtArray<wchar_t*>& names, KtArray<int32_t>& nameLengths) = 0;
    // 17: frees the entries of the array (acdbFree) and empties it.
    virtual int clearModelTextures(KtArray<unsigned char*>& data) = 0;
    // 18-21: DXF models and IVE scene files, placed or as they are.
    virtual int dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                               double angle, double scale) = 0;
    virtual int dxfModel(const wchar_t* path) = 0;
    virtual int iveModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis,
                               double angle, double scale) = 0;
    virtual int iveModel(const wchar_t* path) = 0;
    // 22-27: meshes of imported building elements. Points and normals are
    // parallel (one normal per point); group sizes count consecutive points,
    // three per triangle; indices are 1-based, three per triangle; matrices
    // place one group each. Arrays marked "out" are filled by the operation.
    // 22: an indexed mesh with the given normals.
    virtual int revitConstrainedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                     KtArray<int32_t>& indices) = 0;
    // 23: an indexed mesh read from a vertex/face file; points, normals and indices out.
    virtual int revitMeshFromFile(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                  KtArray<int32_t>& indices) = 0;
    // 24: every three points a triangle; group sizes and normals out.
    virtual int revitTriangles(KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes,
                               KtArray<RkGePoint>& normals) = 0;
    // 25: triangle groups with the given normals.
    virtual int revitIndexedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                 KtArray<int32_t>& groupSizes) = 0;
    // 26: placed triangle groups read from a triangle-group file; points,
    // group sizes, normals and matrices out.
    virtual int revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points,
                                              KtArray<int32_t>& groupSizes, KtArray<RkGePoint>& normals,
                                              KtArray<RkGeMatrix>& matrices) = 0;
    // 27: triangle groups, each placed by its matrix.
    virtual int revitInstancedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                   KtArray<int32_t>& groupSizes, KtArray<RkGeMatrix>& matrices) = 0;
    // 28: hands the path of a CTM mesh file to the graphics system, which draws nothing of it.
    virtual int ctmMesh(const wchar_t* path) = 0;
    // 29: one four-cornered face, with the face image when `textured`.
    virtual int quad(const RkGiQuadCorners& corners, bool textured) = 0;
    // 30: upright face along an arc.
    virtual int arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius, double height,
                        double angleStep, bool textured) = 0;
    // 31: filled polygon (closed) or line strip.
    virtual int polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) = 0;
    // 32: point cloud.
    virtual int points(KtArray<RkGePoint*>& points) = 0;
    // 33: arc in the xy plane.
    virtual int arc(const RkGePoint& centre, double startAngle, double endAngle, double radius, double angleStep,
                    int lineMode) = 0;
    // 34: polygon of `segments` corners on the circle.
    virtual int circle(const RkGePoint& centre, double radius, int lineMode, int segments) = 0;
    // 35-36: cone and sphere with texture coordinates.
    virtual int cone(const RkGePoint& baseCentre, double radius, double height) = 0;
    virtual int sphere(const RkGePoint& centre, double radius) = 0;
    // 37-38: constrained triangle meshes.
    virtual int constrainedMesh(KtArray<RkGePoint*>& points, KtArray<int32_t>& indexRecords,
                                KtArray<int32_t>& faceRecords, int lineMode) = 0;
    virtual int constrainedMeshFromLists(KtArray<RkGePoint*>& points, KtArray<int32_t>& first,
                                         KtArray<int32_t>& second) = 0;
    // 39: indexed triangle mesh; empty normals are computed by smoothing.
    virtual int indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals,
                            KtArray<RkGeTriangle*>& triangles, int spare, int lineMode) = 0;
    // 40: one triangle per record.
    virtual int triangleList(KtArray<RkGePoint*>& points, KtArray<RkGeTriangle*>& triangles, int lineMode) = 0;
    // 41-43: constrained and Delaunay meshes.
    virtual int constrainedMeshFromIndexes(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices,
                                           int lineMode) = 0;
    virtual int triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points,
                                             KtArray<KtArray<RkGePoint*>*>& boundaries, int lineMode) = 0;
    virtual int triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) = 0;
    // 44: 1 while a scene node is under construction.
    virtual int isDrawing(void* first, void* second, int third) = 0;
    // 45: segments between indexed points, two indices a segment.
    virtual int indexedLines(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) = 0;
    // 46-47: triangles, three points each.
    virtual int triangles(KtArray<RkGePoint*>& points, int lineMode) = 0;
    virtual int trianglesByValue(KtArray<RkGePoint>& points, int lineMode) = 0;
    // 48-50: projected and planar textures from narrow image paths.
    virtual int projectTextureOrtho(const char* imagePath) = 0;
    virtual int planarTexture(const char* imagePath) = 0;
    virtual int projectTextureRect(const char* imagePath, const RkGePoint& first, const RkGePoint& second,
                                   double a, double b, double c) = 0;
    // 51-53: sky box and cube-map textures.
    virtual int skyBox(const char* image1, const char* image2, const char* image3, const char* image4,
                       const char* image5, const char* image6) = 0;
    virtual int boxTexture(const char* image1, const char* image2, const char* image3, const char* image4,
                           const char* image5, const char* image6) = 0;
    virtual int boxTextureInBin(const char* image1, const char* image2, const char* image3, const char* image4,
                                const char* image5, int spare) = 0;
    // 54-59: the face image.
    virtual int faceImage(const char* imagePath) = 0;
    virtual int faceImageSized(const char* imagePath, int width, int height) = 0;
    virtual int faceImageScaled(const char* imagePath, double xFactor, double yFactor) = 0;
    virtual int faceImagePaste(const char* imagePath, int row, int column, bool clip) = 0;
    virtual int faceImageAppendRow(const char* imagePath, int a, int b, int c, int d) = 0;
    virtual int faceImageAppendColumn(const char* imagePath, int a, int b, int c, int d) = 0;
    // 60-62: single triangles.
    virtual int triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third, int lineMode) = 0;
    virtual int triangleSmoothed(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third,
                                 int flag) = 0;
    virtual int triangleFromRecord(const RkGiTriangleCorners& corners, int flag) = 0;
    // 63-64: roads.
    virtual int roadSegment(const RkGePoint& start, const RkGePoint& end, double width, const char* image1,
                            const char* image2, const char* image3) = 0;
    virtual int road(KtArray<RkGePoint*>& centreLine, double width, const char* image1, const char* image2,
                     const char* image3, const char* image4) = 0;
    // 65: a light source; `lightNumber` -1 asks for a new number, written back.
    virtual int light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType,
                      const RkGePoint& ambient, const RkGePoint& diffuse, const RkGePoint& specular,
                      const RkGeMatrix& transform, double spare, double linearAttenuation,
                      double quadraticAttenuation, double spotCutoff, double spotExponent,
                      const RkGePoint& direction) = 0;
    // 66: a light source with a small sphere marking it.
    virtual int lightWithIcon(const RkGePoint& position, double value, int lightType, int spare1, int spare2,
                              int spare3, bool flag, double first, double second, const RkGePoint& direction) = 0;
    // 67: a shadowed sample scene.
    virtual int shadowScene() = 0;
    // 68: screen text.
    virtual int text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment,
                     const RkGePoint& position) = 0;
    // 69: places the block table record's scene node under the transform; 1 placed, 0 not.
    virtual int blockReference(const RkGeMatrix& transform, const RkGePoint& position,
                               const DbObjectId& blockTableRecordId) = 0;
    // 70: a small box that keeps its screen size and faces the camera.
    virtual int signBase(const RkGePoint& position) = 0;
    // 71: triangles, three points each, with normals.
    virtual int universalMesh(KtArray<RkGePoint>& points) = 0;
    // 72: takes out of the scene what a model load hung into it (the model
    // node and the current geode) and forgets the model node.
    virtual int commitModel() = 0;
    // 73: the shape's own transform.
    virtual int setShapeMatrix(const RkGeMatrix& matrix) = 0;
    // 74: the entity's placement; the identity does nothing.
    virtual int setEntityMatrix(const RkGeMatrix& matrix) = 0;
    // 75: finishes the entity's node.
    virtual int endEntity() = 0;
    // 76: colour of the node.
    virtual int setColor(HvDbCmColor* colour) = 0;
    // 77: transparency of the node, in percent.
    virtual int setTransparency(uint16_t transparency) = 0;
    // 78: the parent's outline when `number` equals `count`; nothing otherwise.
    virtual int drawOutline(int number, HvRxObject* parent, int count) = 0;

protected:
    RkGiGeometry() = default;
};

// The geometry handed to drawables by the world draw; the same operations.
class MUROVANTEX_API RkGiWorldGeometry : public RkGiGeometry {
    HVRX_DECLARE_MEMBERS(RkGiWorldGeometry)

public:
    ~RkGiWorldGeometry() override = default;

protected:
    RkGiWorldGeometry() = default;
};
