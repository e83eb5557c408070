/*
 * Lets drawing code run with no renderer behind it, so that a caller can afterwards inspect what
 * was asked for. The draw object owns one geometry object and returns that same object from both
 * geometry accessors, so calls made through either end up in one log. Each geometry override first
 * logs its own name, then returns a fixed result; only quads and sky boxes also keep their
 * arguments. The traits object is wired to the same geometry on construction, and a caller may
 * substitute its own traits or choose the block reference result before drawing starts.
 */
#pragma once

#include "database/RkGiGeometry.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkGiWorldDraw.h"
#include "geometry/RkGeMatrix.h"

#include <string>
#include <vector>

// A world geometry that records the names of the operations called on it, in order.
class RecordingWorldGeometry : public RkGiWorldGeometry {
public:
    // Grows by one entry per call and is not emptied by anything here, so a caller reusing the
    // object for a second drawing clears it first. A quad followed by endEntity leaves {"quad",
    // "endEntity"}.
    std::vector<std::string> mCalls;
    // Returned by blockReference on each call until changed. The default of 0 matches what the
    // other int operations return.
    int mBlockReferenceResult = 0;
    // The images of each skyBox call (the six-image box) and the corners of each quad call.
    std::vector<std::vector<std::string>> mSkyBoxes;
    // Entry i belongs to the i-th "quad" in mCalls, since quad appends to both lists once per
    // call. Clearing one list without the other breaks that pairing.
    std::vector<RkGiQuadCorners> mQuads;

    // Builds a std::string from the name, so the pointer need only be valid during the call, and
    // it must not be null. The overrides pass their own method name as a literal; nothing checks
    // the spelling, so renaming a method means changing its literal too.
    void record(const char* name) { mCalls.emplace_back(name); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    // The one operation that answers with a bool. It answers false whatever the entity, which is
    // not looked at, so a null pointer is accepted here.
    bool applyEntityMaterial(RkDbEntity* entity) override {
        record("applyEntityMaterial");
        return false;
    }
    int setDrawContext(void* context) override {
        record("setDrawContext");
        return 0;
    }
    // Answers 0 for any object, null included, because the pointer is never followed.
    int isContextEntity(HvRxObject* object) override {
        record("isContextEntity");
        return 0;
    }
    int cylinder(const RkGePoint& baseCentre, double radius, double height) override {
        record("cylinder");
        return 0;
    }
    // The arrays arrive by non-const reference but are neither read nor changed. The same holds
    // for the array parameters of the other overrides, so a caller finds its points and indices as
    // it left them.
    int sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) override {
        record("sweepSection");
        return 0;
    }
    int box(const RkGePoint& corner, double lengthX, double lengthY, double height, int spare) override {
        record("box");
        return 0;
    }
    int model3dsFromStream(const wchar_t* path, std::istream& stream, int spare) override {
        record("model3dsFromStream");
        return 0;
    }
    int modelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle, double scale) override {
        record("modelPlaced");
        return 0;
    }
    int model3dsFromFile(const wchar_t* path, int32_t length, unsigned char* buffer) override {
        record("model3dsFromFile");
        return 0;
    }
    int modelSmoothed(const wchar_t* path) override {
        record("modelSmoothed");
        return 0;
    }
    int model3dsFromMemory(const wchar_t* path, int32_t length, const unsigned char* bytes, KtArray<unsigned char*>& textureData, KtArray<int32_t>& textureLengths, KtArray<wchar_t*>& textureNames) override {
        record("model3dsFromMemory");
        return 0;
    }
    // The length is not written even though 0 is returned, so the caller reads back whatever it
    // put there before the call.
    int model3dsFileSize(const wchar_t* path, int32_t& length) override {
        record("model3dsFileSize");
        return 0;
    }
    // None of the three numbers is written; a caller that sizes buffers from them works with its
    // own initial values.
    int modelTextureCount(int32_t& count, int32_t& imageRecordSize, int32_t& textureRecordSize) override {
        record("modelTextureCount");
        return 0;
    }
    // Nothing is added to the arrays: passed in empty, they come back empty.
    int modelTextureImagesOut(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels, KtArray<unsigned char*>& textureRecords, KtArray<int32_t>& pixelByteCounts) override {
        record("modelTextureImagesOut");
        return 0;
    }
    // Takes the same parameter types as modelTextureImagesOut, so the logged name is what tells
    // the two apart.
    int modelTextureImagesIn(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels, KtArray<unsigned char*>& textureRecords, KtArray<int32_t>& pixelByteCounts) override {
        record("modelTextureImagesIn");
        return 0;
    }
    int modelTextures(int32_t& count, KtArray<unsigned char*>& data, KtArray<int32_t>& lengths, KtArray<wchar_t*>& names, KtArray<int32_t>& nameLengths) override {
        record("modelTextures");
        return 0;
    }
    // Only the request is logged. The array keeps its elements and the buffers they point to are
    // not freed, so they remain the caller's concern.
    int clearModelTextures(KtArray<unsigned char*>& data) override {
        record("clearModelTextures");
        return 0;
    }
    int dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle, double scale) override {
        record("dxfModelPlaced");
        return 0;
    }
    int dxfModel(const wchar_t* path) override {
        record("dxfModel");
        return 0;
    }
    int iveModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle, double scale) override {
        record("iveModelPlaced");
        return 0;
    }
    int iveModel(const wchar_t* path) override {
        record("iveModel");
        return 0;
    }
    int revitConstrainedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals, KtArray<int32_t>& indices) override {
        record("revitConstrainedMesh");
        return 0;
    }
    int revitMeshFromFile(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals, KtArray<int32_t>& indices) override {
        record("revitMeshFromFile");
        return 0;
    }
    int revitTriangles(KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes, KtArray<RkGePoint>& normals) override {
        record("revitTriangles");
        return 0;
    }
    int revitIndexedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals, KtArray<int32_t>& groupSizes) override {
        record("revitIndexedMesh");
        return 0;
    }
    int revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes, KtArray<RkGePoint>& normals, KtArray<RkGeMatrix>& matrices) override {
        record("revitMeshFromFileWithMatrices");
        return 0;
    }
    int revitInstancedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals, KtArray<int32_t>& groupSizes, KtArray<RkGeMatrix>& matrices) override {
        record("revitInstancedMesh");
        return 0;
    }
    int ctmMesh(const wchar_t* path) override {
        record("ctmMesh");
        return 0;
    }
    // Keeps a copy of the corners object, so the caller may reuse its own for the next quad. The
    // textured flag is not kept, so textured and plain quads look alike in the log.
    int quad(const RkGiQuadCorners& corners, bool textured) override {
        record("quad");
        mQuads.push_back(corners);
        return 0;
    }
    int arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius, double height, double angleStep, bool textured) override {
        record("arcFace");
        return 0;
    }
    int polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) override {
        record("polyline");
        return 0;
    }
    int points(KtArray<RkGePoint*>& points) override {
        record("points");
        return 0;
    }
    int arc(const RkGePoint& centre, double startAngle, double endAngle, double radius, double angleStep, int lineMode) override {
        record("arc");
        return 0;
    }
    int circle(const RkGePoint& centre, double radius, int lineMode, int segments) override {
        record("circle");
        return 0;
    }
    int cone(const RkGePoint& baseCentre, double radius, double height) override {
        record("cone");
        return 0;
    }
    int sphere(const RkGePoint& centre, double radius) override {
        record("sphere");
        return 0;
    }
    int constrainedMesh(KtArray<RkGePoint*>& points, KtArray<int32_t>& indexRecords, KtArray<int32_t>& faceRecords, int lineMode) override {
        record("constrainedMesh");
        return 0;
    }
    int constrainedMeshFromLists(KtArray<RkGePoint*>& points, KtArray<int32_t>& first, KtArray<int32_t>& second) override {
        record("constrainedMeshFromLists");
        return 0;
    }
    int indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals, KtArray<RkGeTriangle*>& triangles, int spare, int lineMode) override {
        record("indexedMesh");
        return 0;
    }
    int triangleList(KtArray<RkGePoint*>& points, KtArray<RkGeTriangle*>& triangles, int lineMode) override {
        record("triangleList");
        return 0;
    }
    int constrainedMeshFromIndexes(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) override {
        record("constrainedMeshFromIndexes");
        return 0;
    }
    int triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points, KtArray<KtArray<RkGePoint*>*>& boundaries, int lineMode) override {
        record("triangulatedMeshWithBoundary");
        return 0;
    }
    int triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) override {
        record("triangulatedMesh");
        return 0;
    }
    // Neither pointer is followed, and the answer is 0 for any arguments.
    int isDrawing(void* first, void* second, int third) override {
        record("isDrawing");
        return 0;
    }
    int indexedLines(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) override {
        record("indexedLines");
        return 0;
    }
    int triangles(KtArray<RkGePoint*>& points, int lineMode) override {
        record("triangles");
        return 0;
    }
    int trianglesByValue(KtArray<RkGePoint>& points, int lineMode) override {
        record("trianglesByValue");
        return 0;
    }
    int projectTextureOrtho(const char* imagePath) override {
        record("projectTextureOrtho");
        return 0;
    }
    int planarTexture(const char* imagePath) override {
        record("planarTexture");
        return 0;
    }
    int projectTextureRect(const char* imagePath, const RkGePoint& first, const RkGePoint& second, double a, double b, double c) override {
        record("projectTextureRect");
        return 0;
    }
    // Each image pointer is turned into a std::string, so none may be null; an empty string is
    // fine. The parameter order is kept: after one call mSkyBoxes[0] has six elements, with image1
    // at index 0 and image6 at index 5.
    int skyBox(const char* image1, const char* image2, const char* image3, const char* image4, const char* image5, const char* image6) override {
        record("skyBox");
        mSkyBoxes.push_back({image1, image2, image3, image4, image5, image6});
        return 0;
    }
    // Takes six images as skyBox does but keeps none of them, so mSkyBoxes does not grow and the
    // pointers may be null.
    int boxTexture(const char* image1, const char* image2, const char* image3, const char* image4, const char* image5, const char* image6) override {
        record("boxTexture");
        return 0;
    }
    int boxTextureInBin(const char* image1, const char* image2, const char* image3, const char* image4, const char* image5, int spare) override {
        record("boxTextureInBin");
        return 0;
    }
    int faceImage(const char* imagePath) override {
        record("faceImage");
        return 0;
    }
    int faceImageSized(const char* imagePath, int width, int height) override {
        record("faceImageSized");
        return 0;
    }
    int faceImageScaled(const char* imagePath, double xFactor, double yFactor) override {
        record("faceImageScaled");
        return 0;
    }
    int faceImagePaste(const char* imagePath, int row, int column, bool clip) override {
        record("faceImagePaste");
        return 0;
    }
    int faceImageAppendRow(const char* imagePath, int a, int b, int c, int d) override {
        record("faceImageAppendRow");
        return 0;
    }
    int faceImageAppendColumn(const char* imagePath, int a, int b, int c, int d) override {
        record("faceImageAppendColumn");
        return 0;
    }
    int triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third, int lineMode) override {
        record("triangle");
        return 0;
    }
    int triangleSmoothed(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third, int flag) override {
        record("triangleSmoothed");
        return 0;
    }
    int triangleFromRecord(const RkGiTriangleCorners& corners, int flag) override {
        record("triangleFromRecord");
        return 0;
    }
    int roadSegment(const RkGePoint& start, const RkGePoint& end, double width, const char* image1, const char* image2, const char* image3) override {
        record("roadSegment");
        return 0;
    }
    int road(KtArray<RkGePoint*>& centreLine, double width, const char* image1, const char* image2, const char* image3, const char* image4) override {
        record("road");
        return 0;
    }
    // The lightNumber reference is not written, so after several lights the caller still holds the
    // number it started with.
    int light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType, const RkGePoint& ambient, const RkGePoint& diffuse, const RkGePoint& specular, const RkGeMatrix& transform, double spare, double linearAttenuation, double quadraticAttenuation, double spotCutoff, double spotExponent, const RkGePoint& direction) override {
        record("light");
        return 0;
    }
    int lightWithIcon(const RkGePoint& position, double value, int lightType, int spare1, int spare2, int spare3, bool flag, double first, double second, const RkGePoint& direction) override {
        record("lightWithIcon");
        return 0;
    }
    int shadowScene() override {
        record("shadowScene");
        return 0;
    }
    int text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment, const RkGePoint& position) override {
        record("text");
        return 0;
    }
    // The one operation whose result a caller can choose. With mBlockReferenceResult set to 1,
    // each call returns 1 until the field is changed, which lets both outcomes of the calling code
    // be exercised. The transform, position and record id are not kept.
    int blockReference(const RkGeMatrix& transform, const RkGePoint& position, const DbObjectId& blockTableRecordId) override {
        record("blockReference");
        return mBlockReferenceResult;
    }
    int signBase(const RkGePoint& position) override {
        record("signBase");
        return 0;
    }
    int universalMesh(KtArray<RkGePoint>& points) override {
        record("universalMesh");
        return 0;
    }
    int commitModel() override {
        record("commitModel");
        return 0;
    }
    // The matrix is not kept or applied, so corners recorded by later quad calls are exactly those
    // passed in, not transformed ones. setEntityMatrix behaves the same way.
    int setShapeMatrix(const RkGeMatrix& matrix) override {
        record("setShapeMatrix");
        return 0;
    }
    int setEntityMatrix(const RkGeMatrix& matrix) override {
        record("setEntityMatrix");
        return 0;
    }
    // Does not reset the log. When several entities are drawn in turn, their calls run on in one
    // list, and the "endEntity" entries mark where each such call fell.
    int endEntity() override {
        record("endEntity");
        return 0;
    }
    // The colour pointer is neither followed nor stored, so it may be null or refer to a
    // temporary.
    int setColor(HvDbCmColor* colour) override {
        record("setColor");
        return 0;
    }
    int setTransparency(uint16_t transparency) override {
        record("setTransparency");
        return 0;
    }
    // The parent is not visited, so this adds a single entry however large the count is.
    int drawOutline(int number, HvRxObject* parent, int count) override {
        record("drawOutline");
        return 0;
    }
#pragma GCC diagnostic pop
};

// A world draw that hands out the recording geometry and non-entity traits.
class RecordingWorldDraw : public RkGiWorldDraw {
public:
    // Both members are fully constructed before this body runs, so the address handed over is that
    // of a finished object. It points into this very draw object and is good only while that
    // object lives. Traits supplied through mTraitsOverride are not given the geometry here.
    RecordingWorldDraw() { mTraits.setVistacoreGeometry(&mGeometry); }
    // The accessor is const but must return a mutable pointer, hence the cast. Logging through it
    // changes mGeometry, which is well defined only if the draw object itself was not declared
    // const.
    RkGiGeometry* geometry() const override { return const_cast<RecordingWorldGeometry*>(&mGeometry); }
    // The choice is made anew on each call, so the override can be set or reset to null between
    // drawings. Only mTraits needs the cast: in a const method the override pointer is const, but
    // what it points to is not.
    RkGiSubEntityTraits* subEntityTraits() const override { return mTraitsOverride ? mTraitsOverride : const_cast<RkGiNonEntityTraits*>(&mTraits); }
    // Returns the same object as geometry(), so the order of calls is preserved even when the
    // drawing code mixes the two accessors.
    RkGiWorldGeometry* worldGeometry() const override { return const_cast<RecordingWorldGeometry*>(&mGeometry); }

    // Declared before mTraits so that it is destroyed after it, since members are destroyed in
    // reverse order and the traits were given this object's address.
    RecordingWorldGeometry mGeometry;
    // Handed out by subEntityTraits() as long as no override is set.
    RkGiNonEntityTraits mTraits;
    // Not owned: nothing here deletes it, so the caller keeps it alive for as long as drawing code
    // may use it. Null selects mTraits.
    RkGiSubEntityTraits* mTraitsOverride = nullptr;
};
