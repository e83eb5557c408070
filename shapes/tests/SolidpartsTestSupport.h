#pragma once

#include "database/HvDbCmColor.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/tests/RecordingWorldDraw.h"
#include "geometry/RkGeMatrix.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class HvDbDatabase;
class HvDbMaterialTextureTableRecord;
class RkDbEntity;
class RkDbObject;

// A world geometry that records the shape drawing operations with their
// arguments ("box(1,2,3 4,5,6 0)"); the other operations by name.
class ArgumentRecordingGeometry : public RecordingWorldGeometry {
public:
    int mResult = 1;

    int box(const RkGePoint& corner, double lengthX, double lengthY, double height, int spare) override;
    int cylinder(const RkGePoint& baseCentre, double radius, double height) override;
    int cone(const RkGePoint& baseCentre, double radius, double height) override;
    int sphere(const RkGePoint& centre, double radius) override;
    int boxTexture(const char* image1, const char* image2, const char* image3, const char* image4,
                   const char* image5, const char* image6) override;
    int polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) override;
    int points(KtArray<RkGePoint*>& points) override;
    int arc(const RkGePoint& centre, double startAngle, double endAngle, double radius, double angleStep,
            int lineMode) override;
    int circle(const RkGePoint& centre, double radius, int lineMode, int segments) override;
    int sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) override;
    int triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third, int lineMode) override;
    int faceImageSized(const char* imagePath, int width, int height) override;
    int faceImagePaste(const char* imagePath, int row, int column, bool clip) override;
    int quad(const RkGiQuadCorners& corners, bool textured) override;
    int arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius, double height,
                double angleStep, bool textured) override;
    int light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType, const RkGePoint& ambient,
              const RkGePoint& diffuse, const RkGePoint& specular, const RkGeMatrix& transform, double constant,
              double linearAttenuation, double quadraticAttenuation, double spotCutoff, double spotExponent,
              const RkGePoint& direction) override;
    int text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment,
             const RkGePoint& position) override;
    int signBase(const RkGePoint& position) override;
    int triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) override;
    int triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points, KtArray<KtArray<RkGePoint*>*>& boundaries,
                                     int lineMode) override;
    int indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals, KtArray<RkGeTriangle*>& triangles,
                    int spare, int lineMode) override;
    int road(KtArray<RkGePoint*>& centreLine, double width, const char* image1, const char* image2,
             const char* image3, const char* image4) override;
    int dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                       double scale) override;
    int dxfModel(const wchar_t* path) override;
    int iveModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                       double scale) override;
    int iveModel(const wchar_t* path) override;
    int universalMesh(KtArray<RkGePoint>& points) override;
    // The number a light drawn with -1 receives.
    int mNextLightNumber = 0;
    int setColor(HvDbCmColor* colour) override;
    int setTransparency(uint16_t transparency) override;
};

// A world draw handing out the argument-recording geometry and non-entity
// traits that apply colour and transparency.
class ArgumentRecordingDraw : public RkGiWorldDraw {
public:
    ArgumentRecordingDraw();
    RkGiGeometry* geometry() const override;
    RkGiSubEntityTraits* subEntityTraits() const override;
    RkGiWorldGeometry* worldGeometry() const override;
    const std::vector<std::string>& calls() const { return mGeometry.mCalls; }

    mutable ArgumentRecordingGeometry mGeometry;
    mutable RkGiNonEntityTraits mTraits;
};

// "x,y,z" with the shortest round-trip form of each coordinate.
std::string pointText(const RkGePoint& point);

// Builds little-endian bytes for golden records.
class Bytes {
public:
    Bytes& i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
    Bytes& u16(uint16_t v) { return put(v, 2); }
    Bytes& u64(uint64_t v) { return put(v, 8); }
    Bytes& f64(double v);
    Bytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    // A uint64 count of UTF-16 units (NUL counted), then the units.
    Bytes& str(const std::u16string& text);
    Bytes& raw(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    Bytes& put(uint64_t v, int count);
    std::vector<uint8_t> mBytes;
};

// The bytes that fileOut writes for the object.
std::vector<uint8_t> recordOf(const RkDbObject& object);
// The bytes of the shape-base record alone (a shape without fields of its own).
std::vector<uint8_t> shapeBaseRecord();
// The bytes after the first `skip` ones.
std::vector<uint8_t> tail(const std::vector<uint8_t>& bytes, size_t skip);
// A memory filer holding `bytes`, positioned at the start.
void loadFiler(RkDbFileMemFiler& filer, const std::vector<uint8_t>& bytes);
// A value list of the points, in order.
KtArray<RkGePoint> valuePoints(std::initializer_list<RkGePoint> points);
// Expects each coordinate of `actual` within 1e-12 of the given one.
void expectPoint(const RkGePoint& actual, double x, double y, double z);
// A material-texture record named `name`, added to the database's table;
// null (a test failure) when the table does not take it.
HvDbMaterialTextureTableRecord* addMaterialRecord(HvDbDatabase& db, const wchar_t* name);
// One shape of every kind the library files, each with fields of its own
// set; the caller owns them.
std::vector<RkDbEntity*> oneOfEachShape();
