/*
 * Implements the commands of the texture test group and builds the table that the module entry
 * registers. Most of them come from a grid of five shape families by eleven fitting settings: a
 * flat index selects family and setting, and the matching add function makes the entity, textures
 * it with a cached image and stores it. The others draw a plain sphere or cone, build meshes from
 * point files, lay image files on the ground or show a message. New entities end in addToDatabase,
 * which takes them over, so they must be fully set up before that call.
 */
#include "modules/plugins/Skinprobe.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvGloPathManger.h"
#include "database/RkImage.h"
#include "math/mesh/GeDataTriMesh.h"
#include "modules/plugins/SkinprobeEntities.h"
#include "modules/plugins/SkinprobeFiles.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSphere.h"
#include "shapes/HvSpTriMesh.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

using UseMode = RkDbTextureUnit::TextureUseMode;
using LocationX = RkDbTextureUnit::TextureLocationXMode;
using LocationY = RkDbTextureUnit::TextureLocationYMode;

// One of the eleven settings every shape family is tried with, and the left
// edge of its 200-wide cell on the x axis.
struct FittingVariant {
    const wchar_t* suffix;
    UseMode useMode;
    LocationX locationX;
    LocationY locationY;
    double x0;
};

// The usual x0 step is 250, a 200-wide cell and a gap of 50. Before the two anchored groups it is
// 350, which widens the gap to 150: the cell at 500 ends at 700 and the next starts at 850. The
// row order fixes the command indices, and row 0 is the one whose rect image is released after
// use.
const FittingVariant kFittingVariants[] = {
    {L"_bespread", RkDbTextureUnit::bespread, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre, 0},
    {L"_primitiveSize", RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre, 250},
    {L"_holdScale", RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yCentre, 500},
    {L"_primitiveSize_LC", RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xLeft, RkDbTextureUnit::yCentre, 850},
    {L"_primitiveSize_RC", RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xRight, RkDbTextureUnit::yCentre, 1100},
    {L"_primitiveSize_CT", RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yTop, 1350},
    {L"_primitiveSize_CB", RkDbTextureUnit::primitiveSize, RkDbTextureUnit::xCentre, RkDbTextureUnit::yBottom, 1600},
    {L"_holdScale_LC", RkDbTextureUnit::holdScale, RkDbTextureUnit::xLeft, RkDbTextureUnit::yCentre, 1950},
    {L"_holdScale_RC", RkDbTextureUnit::holdScale, RkDbTextureUnit::xRight, RkDbTextureUnit::yCentre, 2200},
    {L"_holdScale_CT", RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yTop, 2450},
    {L"_holdScale_CB", RkDbTextureUnit::holdScale, RkDbTextureUnit::xCentre, RkDbTextureUnit::yBottom, 2700},
};
// Must equal the number of rows above: it splits the flat index in fittingCommand and bounds the
// loop in makeCommandTable.
constexpr int kFittingVariantCount = 11;

enum FittingFamily { kRectFamily, kCircleFamily, kTriangleFamily, kBoxFamily, kCylinderFamily, kFamilyCount };

// The local-name prefix of each family and the short word of its global name
// for the primitiveSize anchor variants (empty: the full local name).
const wchar_t* const kFamilyPrefixes[kFamilyCount] = {L"rect", L"circle", L"triangle", L"box", L"cylinder"};
const wchar_t* const kFamilyShortWords[kFamilyCount] = {L"", L"", L"tri", L"", L"cyl"};

void addFittingRect(SkinprobeTestContext& context, const FittingVariant& v, bool releaseAfter) {
    auto* rect = new CRectTexture();
    // Corners run top left, bottom left, bottom right, top right in the xz plane; AddImageRect
    // keeps the same order on the ground.
    rect->SetCorners({RkGePoint(v.x0, 0, -50), RkGePoint(v.x0, 0, -250), RkGePoint(v.x0 + 200, 0, -250),
                      RkGePoint(v.x0 + 200, 0, -50)});
    rect->AddTextureUnit(context.EnsureImage(SkinprobeTestContext::kRect), v.useMode, v.locationX, v.locationY);
    skinprobe::addToDatabase(rect);
    // The first variant fetches its image anew each time.
    if (releaseAfter) context.ReleaseImage(SkinprobeTestContext::kRect);
}

void addFittingCircle(SkinprobeTestContext& context, const FittingVariant& v) {
    auto* circle = new CCircleTexture();
    // The circle spans z -300 to -500, below the rect row that ends at -250, and half a cell added
    // to x0 centres it in its cell.
    circle->Center(RkGePoint(v.x0 + 100, 0, -400));
    circle->Radius(100);
    circle->AddTextureUnit(context.EnsureImage(SkinprobeTestContext::kCircle), v.useMode, v.locationX, v.locationY);
    skinprobe::addToDatabase(circle);
}

void addFittingTriangle(SkinprobeTestContext& context, const FittingVariant& v) {
    auto* triangle = new CTriangle();
    // The two base corners come first, then the apex over the middle of the cell: x0 = 250 gives a
    // base from 250 to 450 and an apex at x 350.
    triangle->points(RkGePoint(v.x0, 0, -850), RkGePoint(v.x0 + 200, 0, -850), RkGePoint(v.x0 + 100, 0, -650));
    triangle->AddTextureUnit(context.EnsureImage(SkinprobeTestContext::kTriangle), v.useMode, v.locationX,
                             v.locationY);
    skinprobe::addToDatabase(triangle);
}

void addFittingBox(SkinprobeTestContext& context, const FittingVariant& v) {
    auto* box = new CBoxTexture();
    box->Center(RkGePoint(v.x0 + 100, 100, -1150));
    box->LengthX(200);
    box->LengthY(200);
    box->LengthZ(200);
    box->AddTextureUnit(0, context.EnsureImage(SkinprobeTestContext::kBox), v.useMode, v.locationX, v.locationY);
    skinprobe::addToDatabase(box);
}

void addFittingCylinder(SkinprobeTestContext& context, const FittingVariant& v) {
    auto* cylinder = new CCylinder();
    cylinder->Center(RkGePoint(v.x0 + 100, 100, -1450));
    cylinder->Radius(100);
    cylinder->Height(200);
    // Units 0 and 1 share one cached image, while unit 2 takes the separate kCylinder2 slot. The
    // context still owns the images.
    RkImage* side = context.EnsureImage(SkinprobeTestContext::kCylinder);
    cylinder->AddTextureUnit(0, side, v.useMode, v.locationX, v.locationY);
    cylinder->AddTextureUnit(1, side, v.useMode, v.locationX, v.locationY);
    cylinder->AddTextureUnit(2, context.EnsureImage(SkinprobeTestContext::kCylinder2), v.useMode, v.locationX,
                             v.locationY);
    skinprobe::addToDatabase(cylinder);
}

void runFitting(int family, int variant) {
    SkinprobeTestContext* context = skinprobe::testContext();
    if (!context) return;
    const FittingVariant& v = kFittingVariants[variant];
    switch (family) {
    case kRectFamily: addFittingRect(*context, v, variant == 0); break;
    case kCircleFamily: addFittingCircle(*context, v); break;
    case kTriangleFamily: addFittingTriangle(*context, v); break;
    case kBoxFamily: addFittingBox(*context, v); break;
    default: addFittingCylinder(*context, v); break;
    }
}

// A command is a plain function without arguments, so its family and variant are fixed at compile
// time in the template index. Index 27 gives 27 / 11 = 2, the triangle, and 27 % 11 = 5, the
// _primitiveSize_CT setting.
template <int Index>
void fittingCommand() {
    runFitting(Index / kFittingVariantCount, Index % kFittingVariantCount);
}

template <size_t... Indices>
constexpr std::array<void (*)(), sizeof...(Indices)> fittingFunctions(std::index_sequence<Indices...>) {
    // Expands to pointers for indices 0 to 54 in order, so an element's position equals the index
    // built into its function.
    return {&fittingCommand<static_cast<int>(Indices)>...};
}

constexpr auto kFittingFunctions = fittingFunctions(std::make_index_sequence<kFamilyCount * kFittingVariantCount>());

std::wstring fittingGlobalName(int family, int variant) {
    const std::wstring suffix = kFittingVariants[variant].suffix;
    // The trailing underscore keeps the plain _primitiveSize setting out. Triangle with
    // _primitiveSize_CT becomes HVSDK_tri_primitiveSize_CT, while triangle with _primitiveSize
    // becomes HVSDK_triangle_primitiveSize; rect has no short word and keeps its full name in both
    // cases.
    const bool anchored = suffix.rfind(L"_primitiveSize_", 0) == 0;
    if (anchored && *kFamilyShortWords[family]) return L"HVSDK_" + std::wstring(kFamilyShortWords[family]) + suffix;
    return L"HVSDK_" + std::wstring(kFamilyPrefixes[family]) + suffix;
}

// The test-data folder joined with a relative pattern written with '\'.
fs::path testDataPattern(const char* relative) {
    const wchar_t* root = hvGetDataForTestPath();
    return platform::pathFromText(platform::wideToUtf8(root ? root : L"")) / platform::pathFromText(relative);
}

// A textured rectangle lying on the image's ground footprint, with a red
// marker line rising from its lower-left corner.
void AddImageRect(const fs::path& path) {
    // The image lives only in this function; the texture record keeps a copy of its own, so
    // nothing has to outlive the call.
    RkImage image;
    image.SetImagePath(platform::utf8ToWide(path.string()).c_str());
    image.InitData();
    auto* rect = new CRectTexture();
    rect->AddTextureUnit(&image, RkDbTextureUnit::bespread, RkDbTextureUnit::xLeft, RkDbTextureUnit::yBottom);
    RkGePoint corner(0, 0, 0);
    double width = 0.0;
    double height = 0.0;
    // Supplies the corner and the ground size, and comes after InitData because it is given S()
    // and T(). With corner (500, 300), width 200 and height 100 the rectangle runs from (500, 300)
    // to (700, 400).
    skinprobe::readWorldFile(path, image.S(), image.T(), corner, width, height);
    const double x = corner.x;
    const double y = corner.y;
    rect->SetCorners({RkGePoint(x, y + height, 0), RkGePoint(x, y, 0), RkGePoint(x + width, y, 0),
                      RkGePoint(x + width, y + height, 0)});
    skinprobe::addToDatabase(rect);

    auto* marker = new HvSpPolyline();
    KtArray<RkGePoint> points(0, 8);
    points.append(RkGePoint(x, y, 0));
    points.append(RkGePoint(x, y, 3000));
    marker->PointArray(points);
    marker->setColor(HvDbCmColor(1, 0, 0), 1);
    skinprobe::addToDatabase(marker);
}

void AddImageRectFolder(const fs::path& pattern) {
    for (const fs::path& file : skinprobe::listPatternFiles(pattern)) AddImageRect(file);
}

void BuildPointMesh(bool withTextures) {
    auto* mesh = new CDrawTriMesh();
    mesh->ReadPointFolder(testDataPattern("yxtu\\lisandian\\*.dat"));
    if (withTextures) mesh->AddProjectionFolder(testDataPattern("yxtu\\yxtu\\jpg\\*.jpg"));
    skinprobe::addToDatabase(mesh);
}

// The file chosen in an open-file dialog titled "打开<what>" for text files; empty when cancelled.
std::wstring askMeshFile(const wchar_t* what) {
    platform::FileDialogRequest request;
    request.title = std::wstring(L"打开") + what;
    request.filter = L"txt File(*.txt)|*.txt |All Files(*.*)|*.*||";
    // A cancelled dialog gives no value and becomes an empty text, which tells the caller to skip
    // that file.
    return platform::askFileName(request).value_or(std::wstring());
}

fs::path pathOfText(const std::wstring& text) { return platform::pathFromText(platform::wideToUtf8(text)); }

void sphere() {
    auto* shape = new HvSpSphere();
    shape->Center(RkGePoint(0, 100, 400));
    shape->Radius(100);
    skinprobe::addToDatabase(shape);
}

void cone() {
    auto* shape = new HvSpCone();
    shape->Center(RkGePoint(0, 100, 150));
    shape->Height(100);
    shape->Radius(100);
    skinprobe::addToDatabase(shape);
}

// Cancelling either file dialog skips only its own file: the command goes on and hands the mesh
// whatever was read.
void TriMeshMapTest() {
    platform::messageBox(L"Test Mesh", L"", platform::MB_OK);
    CGeDataTriMesh data;
    platform::messageBox(L"开始读取三角网离散点！\n", L"", platform::MB_OK);
    const std::wstring pointFile = askMeshFile(L"离散点文件");
    if (!pointFile.empty()) {
        for (const std::array<double, 3>& p : skinprobe::readPointTriples(pathOfText(pointFile)))
            data.aPoints.append(new CGeDataPoint3D{p[0], p[1], p[2]});
    }
    platform::messageBox(L"读取离散点数据结束！", L"", platform::MB_OK);
    platform::messageBox(L"读取三角网三角面索引", L"", platform::MB_OK);
    const std::wstring indexFile = askMeshFile(L"三角面索引文件");
    if (!indexFile.empty()) {
        for (const std::array<int32_t, 3>& f : skinprobe::readIndexTriples(pathOfText(indexFile)))
            data.aFaces.append(new CGeDataIndex3{f[0], f[1], f[2]});
    }
    platform::messageBox(L"读取索引结束", L"", platform::MB_OK);
    auto* mesh = new HvSpTriMesh();
    mesh->ResetData(data, false);
    skinprobe::addToDatabase(mesh);
}

// Shows the points as an untextured mesh together with the images laid on the ground;
// YXTU_TextureTest also adds the same images to the mesh as projections.
void YXTU_Data_Image() {
    BuildPointMesh(false);
    AddImageRectFolder(testDataPattern("yxtu\\yxtu\\jpg\\*.jpg"));
}

void YXTU_TextureTest() {
    AddImageRectFolder(testDataPattern("yxtu\\yxtu\\jpg\\*.jpg"));
    BuildPointMesh(true);
}

void YXTU_Append() {
    platform::FileDialogRequest request;
    request.defaultExtension = L"jpg";
    request.filter = L"图片(*.jpg)|*.jpg|所有文件 (*.*)|*.*||";
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (chosen && !chosen->empty()) AddImageRect(pathOfText(*chosen));
}

void HELLO_TextureTest() { platform::messageBox(L"hello world!  by Skinprobe.dll", L"", platform::MB_OK); }

std::vector<skinprobe::CommandEntry> makeCommandTable() {
    std::vector<skinprobe::CommandEntry> table;
    auto plain = [&table](const wchar_t* localName, void (*function)()) {
        table.push_back({std::wstring(L"HVSDK_") + localName, localName, function});
    };
    plain(L"sphere", &sphere);
    plain(L"cone", &cone);
    // The loop order and the index formula must match fittingCommand: family 2 and variant 5 pick
    // element 2 * 11 + 5 = 27. Five families of eleven settings make 55 commands, and the seven
    // plain ones bring the table to 62.
    for (int family = 0; family < kFamilyCount; ++family) {
        for (int variant = 0; variant < kFittingVariantCount; ++variant) {
            table.push_back({fittingGlobalName(family, variant),
                             std::wstring(kFamilyPrefixes[family]) + kFittingVariants[variant].suffix,
                             kFittingFunctions[family * kFittingVariantCount + variant]});
        }
    }
    plain(L"TriMeshMapTest", &TriMeshMapTest);
    plain(L"YXTU_Data_Image", &YXTU_Data_Image);
    plain(L"YXTU_TextureTest", &YXTU_TextureTest);
    plain(L"YXTU_Append", &YXTU_Append);
    plain(L"HELLO_TextureTest", &HELLO_TextureTest);
    return table;
}

}  // namespace

namespace skinprobe {

// Takes ownership in either outcome, so callers must not touch the entity afterwards. Without a
// host or a working database it is deleted, just as when the database refuses it.
void addToDatabase(RkDbEntity* entity) {
    DbHostApplicationServices* host = dbHostApplicationServices();
    HvDbDatabase* database = host ? host->workingDatabase() : nullptr;
    DbObjectId id;
    if (!database || database->addKtDbEntity(id, entity) != Vand::eOk) {
        delete entity;
        return;
    }
    entity->close();
}

const std::vector<CommandEntry>& commandTable() {
    // Built on the first call and then kept, so the name pointers that the module entry hands to
    // the command stack stay valid after the registering loop.
    static const std::vector<CommandEntry> table = makeCommandTable();
    return table;
}

}  // namespace skinprobe
