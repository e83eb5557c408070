/*
 * Gives the shape tests recorders, byte builders and ready-made objects. A test draws a shape into
 * an ArgumentRecordingDraw; each drawing operation overridden here appends one line of text to a
 * shared call list, and the test compares that list with the expected strings. For filing,
 * recordOf turns an object into bytes, Bytes builds the expected ones by hand, and loadFiler hands
 * bytes back for reading. A global test environment registers the runtime classes before the first
 * test and removes them after the last, so objects created here can rely on their class
 * descriptors.
 */
#include "SolidpartsTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbEntity.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbSymbolTable.h"
#include "database/HvDbSymbolTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/HvDbXrecord.h"
#include "database/HvRxClient.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkDbObject.h"
#include "database/RkGeTriMesh.h"
#include "geometry/RkGeVector.h"
#include "database/filer/RkDbFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "geometry/RkGeContext.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvDriverPathLine.h"
#include "shapes/HvSpArc.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSectPline.h"
#include "shapes/HvSpShadow.h"
#include "shapes/HvSpSphere.h"
#include "shapes/Solidparts.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <iterator>

namespace {

// std::to_chars without a format or precision gives the shortest text that reads back as the same
// double, so 5.0 becomes "5" and 0.1 becomes "0.1". It writes no terminating NUL, which is why the
// string ends at result.ptr. The longest such text for a double has 24 characters, so 32 are
// enough.
std::string number(double value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Building a std::string from a null pointer is undefined, so null gets a text of its own, which
// also keeps it apart from an empty path in the recorded call.
std::string imageText(const char* value) { return value ? value : "(null)"; }

}  // namespace

// Expected call strings depend on this exact form: no spaces inside a point, so a space can
// separate points. A negative zero prints as "-0" and therefore does not match "0".
std::string pointText(const RkGePoint& point) {
    return number(point.x) + "," + number(point.y) + "," + number(point.z);
}

// The pattern of the recorders below: write the arguments as text, append one entry, and answer
// mResult. A test that sets mResult to 0 beforehand can see whether a shape passes the geometry's
// answer on. Changing spaces or commas here breaks the expected strings in the tests.
int ArgumentRecordingGeometry::box(const RkGePoint& corner, double lengthX, double lengthY, double height,
                                   int spare) {
    mCalls.push_back("box(" + pointText(corner) + " " + number(lengthX) + "," + number(lengthY) + "," +
                     number(height) + " " + std::to_string(spare) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::cylinder(const RkGePoint& baseCentre, double radius, double height) {
    mCalls.push_back("cylinder(" + pointText(baseCentre) + " " + number(radius) + "," + number(height) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::cone(const RkGePoint& baseCentre, double radius, double height) {
    mCalls.push_back("cone(" + pointText(baseCentre) + " " + number(radius) + "," + number(height) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::sphere(const RkGePoint& centre, double radius) {
    mCalls.push_back("sphere(" + pointText(centre) + " " + number(radius) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::boxTexture(const char* image1, const char* image2, const char* image3,
                                          const char* image4, const char* image5, const char* image6) {
    mCalls.push_back("boxTexture(" + imageText(image1) + "," + imageText(image2) + "," + imageText(image3) + "," + imageText(image4) +
                     "," + imageText(image5) + "," + imageText(image6) + ")");
    return mResult;
}

// Each point is followed by a space, so the flags come directly after the last one: two points,
// open, mode 0 give "polyline(0,0,0 5,0,0 0,0)". The bool prints as 1 or 0. Entries are
// dereferenced without a check, so the list must hold no null.
int ArgumentRecordingGeometry::polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) {
    std::string call = "polyline(";
    for (int32_t i = 0; i < points.length(); ++i) call += pointText(*points[i]) + " ";
    mCalls.push_back(call + std::to_string(closed) + "," + std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::points(KtArray<RkGePoint*>& points) {
    std::string call = "points(";
    // The separator goes in front of each point but the first, so an empty list gives "points()"
    // with no stray space. As in polyline, null entries are not allowed.
    for (int32_t i = 0; i < points.length(); ++i) call += (i ? " " : "") + pointText(*points[i]);
    mCalls.push_back(call + ")");
    return mResult;
}

int ArgumentRecordingGeometry::arc(const RkGePoint& centre, double startAngle, double endAngle, double radius,
                                   double angleStep, int lineMode) {
    mCalls.push_back("arc(" + pointText(centre) + " " + number(startAngle) + "," + number(endAngle) + "," +
                     number(radius) + "," + number(angleStep) + " " + std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::circle(const RkGePoint& centre, double radius, int lineMode, int segments) {
    mCalls.push_back("circle(" + pointText(centre) + " " + number(radius) + " " + std::to_string(lineMode) + "," +
                     std::to_string(segments) + ")");
    return mResult;
}

// The section arrives as pointers and the path as values. The bar is written even when a list is
// empty, so points cannot move from one list to the other unnoticed: a two-point section along a
// two-point path reads "sweepSection(0,0,0 1,0,0 | 0,0,0 10,0,0)".
int ArgumentRecordingGeometry::sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) {
    std::string call = "sweepSection(";
    for (int32_t i = 0; i < section.length(); ++i) call += (i ? " " : "") + pointText(*section[i]);
    call += " |";
    for (int32_t i = 0; i < path.length(); ++i) call += " " + pointText(path[i]);
    mCalls.push_back(call + ")");
    return mResult;
}

namespace {

// Keeps recorded calls plain ASCII: each unit from 128 up becomes one '?', so two texts that
// differ only in such characters record alike. A null pointer gives an empty string, the same as
// an empty text.
std::string narrowText(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// Unlike the loops in polyline and points, this accepts null entries and writes "null" in their
// place, so the positions that triangle indices refer to stay readable in the call text.
std::string pointList(KtArray<RkGePoint*>& points) {
    std::string out;
    for (int32_t i = 0; i < points.length(); ++i) out += (i ? " " : "") + (points[i] ? pointText(*points[i]) : "null");
    return out;
}

}  // namespace

int ArgumentRecordingGeometry::triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third,
                                        int lineMode) {
    mCalls.push_back("triangle(" + pointText(first) + " " + pointText(second) + " " + pointText(third) + " " +
                     std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::faceImageSized(const char* imagePath, int width, int height) {
    mCalls.push_back("faceImageSized(" + imageText(imagePath) + " " + std::to_string(width) + "," +
                     std::to_string(height) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::faceImagePaste(const char* imagePath, int row, int column, bool clip) {
    mCalls.push_back("faceImagePaste(" + imageText(imagePath) + " " + std::to_string(row) + "," +
                     std::to_string(column) + " " + std::to_string(clip) + ")");
    return mResult;
}

// The corners are written in their stored order, each with a trailing space, then the textured
// flag as 1 or 0. Corners in another order therefore count as a different call.
int ArgumentRecordingGeometry::quad(const RkGiQuadCorners& corners, bool textured) {
    std::string call = "quad(";
    for (const RkGePoint& corner : corners.corners) call += pointText(corner) + " ";
    mCalls.push_back(call + std::to_string(textured) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius,
                                       double height, double angleStep, bool textured) {
    mCalls.push_back("arcFace(" + pointText(centre) + " " + number(startAngle) + "," + number(endAngle) + "," +
                     number(radius) + "," + number(height) + "," + number(angleStep) + " " +
                     std::to_string(textured) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType,
                                     const RkGePoint& ambient, const RkGePoint& diffuse, const RkGePoint& specular,
                                     const RkGeMatrix& transform, double constant, double linearAttenuation,
                                     double quadraticAttenuation, double spotCutoff, double spotExponent,
                                     const RkGePoint& direction) {
    // The light number goes both in and out. A caller passing -1 gets the next free number,
    // starting at 0, written back into its variable; other numbers are left alone. This happens
    // before the text is built, so the recorded call shows the assigned number and not -1.
    if (lightNumber == -1) lightNumber = mNextLightNumber++;
    // Of the transform only elements (3,0), (3,1) and (3,2) are recorded, after "t=". A difference
    // elsewhere in the matrix does not show in the call.
    mCalls.push_back("light(" + pointText(position) + " " + std::to_string(showIcon) + "," +
                     std::to_string(lightNumber) + "," + std::to_string(lightType) + " " + pointText(ambient) + " " +
                     pointText(diffuse) + " " + pointText(specular) + " t=" + number(transform(3, 0)) + "," +
                     number(transform(3, 1)) + "," + number(transform(3, 2)) + " " + number(constant) + "," +
                     number(linearAttenuation) + "," + number(quadraticAttenuation) + "," + number(spotCutoff) +
                     "," + number(spotExponent) + " " + pointText(direction) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment,
                                    const RkGePoint& position) {
    mCalls.push_back("text(" + narrowText(fontFile) + " " + std::to_string(size) + " " + narrowText(text) + " " +
                     std::to_string(alignment) + " " + pointText(position) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::signBase(const RkGePoint& position) {
    mCalls.push_back("signBase(" + pointText(position) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) {
    mCalls.push_back("triangulatedMesh(" + pointList(points) + " " + std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points,
                                                            KtArray<KtArray<RkGePoint*>*>& boundaries,
                                                            int lineMode) {
    std::string call = "triangulatedMeshWithBoundary(" + pointList(points);
    // Each boundary adds " | " and its points, so an empty boundary still leaves a bar. Null
    // points inside a boundary are written as "null", but the boundary pointers themselves must
    // not be null.
    for (int32_t i = 0; i < boundaries.length(); ++i) call += " | " + pointList(*boundaries[i]);
    mCalls.push_back(call + " " + std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals,
                                           KtArray<RkGeTriangle*>& triangles, int spare, int lineMode) {
    // The bars are written even for empty lists. Three points without normals and one triangle
    // give "indexedMesh(0,0,0 1,0,0 0,1,0 |  | 0,1,2 0,0)", where the two spaces between the bars
    // mark the missing normals and the last pair is spare and line mode.
    std::string call = "indexedMesh(" + pointList(points) + " | " + pointList(normals) + " |";
    for (int32_t i = 0; i < triangles.length(); ++i) {
        call += " " + std::to_string(triangles[i]->v[0]) + "," + std::to_string(triangles[i]->v[1]) + "," +
                std::to_string(triangles[i]->v[2]);
    }
    mCalls.push_back(call + " " + std::to_string(spare) + "," + std::to_string(lineMode) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::road(KtArray<RkGePoint*>& centreLine, double width, const char* image1,
                                    const char* image2, const char* image3, const char* image4) {
    mCalls.push_back("road(" + pointList(centreLine) + " " + number(width) + " " + imageText(image1) + "," +
                     imageText(image2) + "," + imageText(image3) + "," + imageText(image4) + ")");
    return mResult;
}

namespace {

// "name(path x,y,z ax,ay,az angle,scale)" for a placed model file.
std::string placedModelCall(const char* name, const wchar_t* path, const RkGePoint& insertion,
                            const RkGeVector& axis, double angle, double scale) {
    // The axis is a vector while pointText takes a point, so its components are copied into one.
    // Sharing this text between the dxf and ive operations keeps their calls alike but for the
    // name.
    return std::string(name) + "(" + narrowText(path) + " " + pointText(insertion) + " " +
           pointText(RkGePoint(axis.x, axis.y, axis.z)) + " " + number(angle) + "," + number(scale) + ")";
}

}  // namespace

int ArgumentRecordingGeometry::dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion,
                                              const RkGeVector& axis, double angle, double scale) {
    mCalls.push_back(placedModelCall("dxfModelPlaced", path, insertion, axis, angle, scale));
    return mResult;
}

int ArgumentRecordingGeometry::dxfModel(const wchar_t* path) {
    mCalls.push_back("dxfModel(" + narrowText(path) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::iveModelPlaced(const wchar_t* path, const RkGePoint& insertion,
                                              const RkGeVector& axis, double angle, double scale) {
    mCalls.push_back(placedModelCall("iveModelPlaced", path, insertion, axis, angle, scale));
    return mResult;
}

int ArgumentRecordingGeometry::iveModel(const wchar_t* path) {
    mCalls.push_back("iveModel(" + narrowText(path) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::universalMesh(KtArray<RkGePoint>& points) {
    std::string call = "universalMesh(";
    for (int32_t i = 0; i < points.length(); ++i) call += (i ? " " : "") + pointText(points[i]);
    mCalls.push_back(call + ")");
    return mResult;
}

int ArgumentRecordingGeometry::setColor(HvDbCmColor* colour) {
    // A null colour records as -1. Only the colour index is kept, so two colours with the same
    // index look the same in the call list.
    mCalls.push_back("setColor(" + std::to_string(colour ? colour->ColorIndex() : -1) + ")");
    return mResult;
}

int ArgumentRecordingGeometry::setTransparency(uint16_t transparency) {
    mCalls.push_back("setTransparency(" + std::to_string(transparency) + ")");
    return mResult;
}

// The traits are given the very geometry that geometry() hands out, so what they pass on lands in
// the same call list as the shape's own drawing, in the order it happened.
ArgumentRecordingDraw::ArgumentRecordingDraw() {
    mTraits.setVistacoreGeometry(&mGeometry);
    mTraits.ApplyColorAndTrans(true);
}

// The interface's getters are const but return pointers that can be written through, hence the
// mutable members. geometry() and worldGeometry() give the same object, so a shape may draw
// through either and the calls stay in one sequence.
RkGiGeometry* ArgumentRecordingDraw::geometry() const { return &mGeometry; }
RkGiSubEntityTraits* ArgumentRecordingDraw::subEntityTraits() const { return &mTraits; }
RkGiWorldGeometry* ArgumentRecordingDraw::worldGeometry() const { return &mGeometry; }

// Copies the bit pattern with memcpy, since reading a double through an integer pointer is
// undefined, and lets put order the bytes. The value 1.0 has the bits 0x3FF0000000000000 and comes
// out as six zero bytes, then F0 and 3F.
Bytes& Bytes::f64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return put(bits, 8);
}

// The count includes the closing zero unit, so u"a.png" writes 6, five units and a zero: 8 + 12 =
// 20 bytes. An empty text still writes a count of 1 and the zero.
Bytes& Bytes::str(const std::u16string& text) {
    u64(text.size() + 1);
    for (char16_t unit : text) u16(static_cast<uint16_t>(unit));
    return u16(0);
}

Bytes& Bytes::raw(const std::vector<uint8_t>& bytes) {
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// Shifts out the lowest byte first, so the result does not depend on the byte order of the
// machine: the 16-bit value 4 becomes 04 00. The count must not exceed 8, as a shift by 64 bits or
// more is undefined.
Bytes& Bytes::put(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

// The bytes are copied into a vector because the filer, and the memory file it holds, end with
// this function. A failed fileOut is reported as a test failure, but the bytes written so far are
// still returned.
std::vector<uint8_t> recordOf(const RkDbObject& object) {
    RkDbFileMemFiler filer;
    EXPECT_EQ(object.fileOut(&filer), Vand::eOk);
    const RkMemFile* file = filer.MemFile();
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

// Tests use the length of this record as the offset at which a shape's own fields begin, and its
// bytes as the opening of hand-built records. Both work only while a tested shape files the same
// base fields as this default one.
std::vector<uint8_t> shapeBaseRecord() {
    HvSpShadow plain;
    return recordOf(plain);
}

// A skip beyond the end gives an empty vector instead of an invalid iterator, so a record that is
// too short shows up as a failed comparison and does not crash the test.
std::vector<uint8_t> tail(const std::vector<uint8_t>& bytes, size_t skip) {
    if (skip > bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

// The seek puts the position back to the first byte, so the following fileIn starts reading at the
// beginning of the record.
void loadFiler(RkDbFileMemFiler& filer, const std::vector<uint8_t>& bytes) {
    filer.loadMemFile(bytes.data(), bytes.size());
    filer.seek(0, 0);
}

KtArray<RkGePoint> valuePoints(std::initializer_list<RkGePoint> points) {
    KtArray<RkGePoint> array(0, 8);
    for (const RkGePoint& point : points) array.append(point);
    return array;
}

// The tolerance is absolute. Around 1e6 neighbouring doubles lie about 1e-10 apart, so for
// coordinates of that size only an exact match passes. A NaN fails.
void expectPoint(const RkGePoint& actual, double x, double y, double z) {
    EXPECT_NEAR(actual.x, x, 1e-12);
    EXPECT_NEAR(actual.y, y, 1e-12);
    EXPECT_NEAR(actual.z, z, 1e-12);
}

namespace {

// The database classes the shapes stand on that the library's own list does
// not hold, parents first.
struct DatabaseClass {
    void (*init)();
    // Holds the address of the class's static pointer and not its value: init has yet to run when
    // the table is built, and TearDown needs the address to clear the pointer.
    HvRxClass** gpDesc;
};

// One table serves both directions: SetUp walks it forwards and TearDown backwards, so a class
// added here is registered and removed without further changes, provided it stands after its
// parent.
const DatabaseClass kDatabaseClasses[] = {
    {&HvDbDatabase::rxInit, &HvDbDatabase::gpDesc},
    {&RkDbTextureUnit::rxInit, &RkDbTextureUnit::gpDesc},
};

// Registers the database classes and loads the shape module once for the
// whole binary, as the program's start-up does.
class ShapeEnvironment : public ::testing::Environment {
public:
    // The order matters: the class system comes up first, then the library's own classes, then the
    // ones from the table, and last the shape module, whose classes build on all of these. The
    // matrix form is global state and is set before any test makes a matrix.
    void SetUp() override {
        RkGeContext::gMatrixForm = kRowForm;
        hvRxClassInitialize();
        hvRegisterLibraryClasses();
        for (const DatabaseClass& entry : kDatabaseClasses) entry.init();
        hvrxEntryPoint(1, nullptr);
    }
    // Undoes SetUp step by step in reverse: the shape module leaves before the database classes it
    // stands on, and the class system goes last.
    void TearDown() override {
        hvrxEntryPoint(2, nullptr);
        // Walking backwards deletes derived classes before their parents. Each static is cleared
        // after the delete, so nothing is left pointing at a freed class descriptor.
        for (auto it = std::rbegin(kDatabaseClasses); it != std::rend(kDatabaseClasses); ++it) {
            deleteHvRxClass(*it->gpDesc);
            *it->gpDesc = nullptr;
        }
        hvRemoveLibraryClasses();
        hvRxClassUninitialize();
    }
};

// The variable exists only for its initialiser, which registers the environment before main runs
// the tests. GoogleTest takes ownership of the pointer, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ShapeEnvironment());

}  // namespace

// One shape of every kind this library files, each with fields of its own set.
std::vector<RkDbEntity*> oneOfEachShape() {
    std::vector<RkDbEntity*> shapes;
    auto* box = new HvSpBox();
    box->Center(RkGePoint(1, 2, 3));
    box->LengthX(4);
    box->LengthY(5);
    box->LengthZ(6);
    // The path holds a character outside ASCII, so filing and reading this shape also covers text
    // that takes several bytes per character.
    box->ImagePath("textures/砖.png");
    shapes.push_back(box);
    auto* cylinder = new HvSpCylinder();
    cylinder->Center(RkGePoint(-1, 0, 2));
    cylinder->Radius(0.5);
    cylinder->Height(3);
    shapes.push_back(cylinder);
    auto* cone = new HvSpCone();
    cone->Center(RkGePoint(0, 7, 0));
    cone->Radius(2);
    cone->Height(9);
    shapes.push_back(cone);
    auto* sphere = new HvSpSphere();
    sphere->Center(RkGePoint(3, 3, 3));
    sphere->Radius(1.25);
    shapes.push_back(sphere);
    // This shape and HvDriverPathLine at the end go in as constructed, with no setter called.
    shapes.push_back(new HvSpComboX());
    auto* points = new HvSpPoint();
    // The two points are locals while the shape outlives this function, so this relies on
    // pointArray copying the values and not keeping the pointers.
    RkGePoint a(1, 1, 1), b(2, 2, 2);
    KtArray<RkGePoint*> pointers(0, 8);
    pointers.append(&a);
    pointers.append(&b);
    points->pointArray(pointers);
    shapes.push_back(points);
    auto* polyline = new HvSpPolyline();
    polyline->PointArray(valuePoints({RkGePoint(0, 0, 0), RkGePoint(5, 0, 0), RkGePoint(5, 5, 1)}));
    shapes.push_back(polyline);
    auto* arc = new HvSpArc();
    arc->ArcCenter(RkGePoint(0, 0, 1));
    arc->StartAngle(0.25);
    arc->EndAngle(2.5);
    arc->Radius(4);
    arc->Delta_Angle(0.1);
    shapes.push_back(arc);
    auto* circle = new HvSpCircle();
    circle->Center(RkGePoint(9, 9, 0));
    circle->Radius(2);
    circle->Num(24);
    shapes.push_back(circle);
    auto* sweep = new HvSpSectPline();
    // The call answers 1 on success. It is checked with EXPECT because the ASSERT macros return
    // without a value and cannot be used in a function that returns a vector.
    EXPECT_EQ(sweep->SetSectRectAndPline(2, 1, valuePoints({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0)})), 1);
    shapes.push_back(sweep);
    shapes.push_back(new HvDriverPathLine());
    return shapes;
}

HvDbMaterialTextureTableRecord* addMaterialRecord(HvDbDatabase& db, const wchar_t* name) {
    HvDbMaterialTextureTable* table = db.ImpDatabase()->mMaterialTextureTable;
    EXPECT_NE(table, nullptr);
    // EXPECT only notes the failure and goes on, so this return is what keeps a missing table from
    // being dereferenced below.
    if (!table) return nullptr;
    auto* record = new HvDbMaterialTextureTableRecord();
    record->setName(name);
    // After eOk the record belongs to the table and the returned pointer is only borrowed. When
    // the table refuses it, nobody else holds the record, so it is deleted here before null is
    // returned.
    if (table->add(record) != Vand::eOk) {
        ADD_FAILURE() << "the material table did not take the record";
        delete record;
        return nullptr;
    }
    return record;
}
