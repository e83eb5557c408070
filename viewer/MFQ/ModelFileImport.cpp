#include "viewer/MFQ/ModelFileImport.h"

#include "viewer/MFQ/QmfExportGeometry.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/ClassificationXml.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileReadNotices.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/TextRecords.h"
#include "viewer/shell/FrameMessages.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkEntityGraphInfo.h"
#include "database/RkGsUnreadFiles.h"
#include "database/filer/HvDbReadReport.h"
#include "platform/os/Prompt.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpTriMesh.h"
#include "shapes/ModelFilePath.h"

#include <filesystem>
#include <memory>

namespace {

constexpr char kModelImportSource[] = "MFQ/ModelFileImport.cpp";
constexpr double kModelTextureScale = 40.0;
// The temporary folder below which the 3DS model's texture images are written.
constexpr wchar_t kModelImageFolder[] = L"Tarnel\\RkStratahub\\Strataview\\Data";

HvDbDatabase* importWorkingDatabase() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

bool fileExists(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOfText(path), ec);
}

// True when the path fits the stored path of a model entity (its record
// keeps 255 UTF-16 units); a longer path would name another file once the
// drawing is saved and read again.
bool fitsModelPath(const std::wstring& path) {
    std::size_t units = 0;
    for (wchar_t c : path) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    if (units < modelfile::kFiledPathUnits) return true;
    WritePropertyImportLog(kModelImportSource, __LINE__, kLogError, L"模型文件路径过长：" + path);
    return false;
}

// Appends the entity to the working database and closes it; deletes it and
// answers a null id when it cannot be appended.
DbObjectId appendToWorkingDatabase(RkDbEntity* entity) {
    DbObjectId id;
    HvDbDatabase* db = importWorkingDatabase();
    if (!db || db->addKtDbEntity(id, entity) != Vand::eOk) {
        delete entity;
        return DbObjectId();
    }
    entity->close();
    return id;
}

// Gives the new entity a GUID and its name, and hands its classification to the frame.
void registerImportedEntity(const DbObjectId& id, const std::wstring& title, FrameMessages* frame) {
    std::wstring guid = NewGuidText();
    EntityGuidIndex::Instance().RegisterEntity(id, guid);
    SetEntityXDataText(id, kGuidApplication, guid);
    SetEntityXDataText(id, kNameApplication, title);
    const std::wstring xml = BuildImportProjectXml(guid, title);
    if (!xml.empty() && frame) frame->OnProjectXml(16, xml);
}

RkDbEntity* openImportEntity(const DbObjectId& id, KtDb::OpenMode mode) {
    RkDbObject* object = nullptr;
    if (id.isPtNULL() || hvdbOpenRkDbEntity(object, id, mode, false) != Vand::eOk) return nullptr;
    return RkDbEntity::cast(object);
}

void eraseImportEntity(const DbObjectId& id) {
    if (RkDbEntity* entity = openImportEntity(id, KtDb::kForWrite)) {
        entity->erase();
        entity->close();
    }
}

bool sameFile(const std::wstring& one, const std::wstring& other) {
    return PathOfText(one).lexically_normal() == PathOfText(other).lexically_normal();
}

// Why the graphics system could not read the model file `path`, from the
// notes its drawing made (which are taken); empty when it noted nothing.
std::wstring takeUnreadReason(const std::wstring& path) {
    std::wstring reason;
    for (const RkGsUnreadFiles::Note& note : RkGsUnreadFiles::take())
        if (reason.empty() && sameFile(note.path, path)) reason = note.reason;
    return reason;
}

// Tells the user that the model file could not be imported, and why.
void refuseModelFile(const std::wstring& path, const std::wstring& reason) {
    platform::messageBox(L"无法导入文件：" + path + L"\n" + (reason.empty() ? L"文件已损坏或无法读取" : reason),
                         L"导入模型", platform::MB_OK | platform::MB_ICONERROR);
}


// One entity of a read drawing placed and appended to the working database
// with a GUID; false when it could not be appended.
bool appendReadEntity(RkDbEntity* entity, HvDbBlockTable* blocks, HvDbLayerTable* layers,
                      HvDbMaterialTextureTable* materials, HvDbTextureTable* textures) {
    std::wstring guid;
    ReadXDataText(entity, kGuidApplication, guid);
    if (HvDbEntity* shape = HvDbEntity::cast(entity)) {
        // The placement goes into the entity matrix; a shape's own
        // transformBy would move its points instead.
        shape->HvDbEntity::transformBy(shape->GetHvDbShapeEntityMartix() * g_insertMatrix);
    }
    RkDbEntity* appended = entity;
    if (!AppendEntSinglePtrToDb(appended, blocks, layers, materials, textures, true)) return false;
    if (guid.empty()) guid = NewGuidText();
    EntityGuidIndex::Instance().RegisterEntity(appended->objectId(), guid);
    AppendXDataText(appended, kGuidApplication, guid);
    appended->close();
    return true;
}

}  // namespace

HvSpTriMesh* SceneTriMesh(const RkEntityGraphInfo& info, int part, const RkGeMatrix& placement,
                          bool distinctPictures) {
    auto* mesh = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    KtArray<int32_t> indices;
    KtArray<RkGePoint> normals;
    info.GetGeoPointsArrbyNum(part, points);
    info.GetGeoVertexIndexListbyNum(part, indices);
    info.GetGeoNormalArraybyNum(part, normals);
    KtArray<int> faces;
    for (int32_t i = 0; i < indices.length(); ++i) faces.append(indices[i]);
    mesh->PointArray(points);
    mesh->FaceIndexArray(faces);
    mesh->NormalIndexArray(normals);
    wchar_t* imageName = nullptr;
    if (info.GetGeoImageNamebyNum(part, imageName) && imageName) {
        const std::unique_ptr<wchar_t[]> owned(imageName);
        const std::wstring picture = distinctPictures ? DistinctTexturePicture(owned.get()) : owned.get();
        mesh->ResetImagePath(picture.c_str(), kModelTextureScale);
        KtArray<RkGePoint2d> coords;
        info.GetGeoTextureArraybyNum(part, coords);
        mesh->SetCoords(coords);
    }
    RkGeMatrix matrix;
    info.GetGeoMatrixArrbyNum(part, matrix);
    RkGeMatrix placed = matrix * placement;
    mesh->SetHvDbEntityMartix(placed);
    return mesh;
}

int Import3dsFile(const std::wstring& path, FrameMessages* frame) {
    if (!fileExists(path) || !fitsModelPath(path)) return 0;
    const std::wstring title = GetFileTitlePart(path);
    auto* model = new HvSp3ds();
    model->pointerRelease();
    model->SetModelInfo(path.c_str());
    const DbObjectId modelId = appendToWorkingDatabase(model);
    if (modelId.isPtNULL()) return 1;
    hvedCommand(L"redrawall");

    RkDbEntity* opened = openImportEntity(modelId, KtDb::kForRead);
    if (!opened) return 0;
    auto info = std::make_unique<RkEntityGraphInfo>();
    // Each import writes its model's pictures into a folder of its own below
    // the model image folder, so that it never writes over the picture an
    // earlier import's texture was read from.
    std::wstring imageFolder = GetTempSubFolder(std::wstring(kModelImageFolder) + L"\\" + NewGuidText());
    if (imageFolder.empty()) imageFolder = GetTempSubFolder(kModelImageFolder);
    if (!CollectSceneGeometry(opened, imageFolder + L"/", *info)) {
        // A model that the graphics system could not read is refused: the
        // drawing stays as it was. The graphics system notes every model it
        // could not read; one it read without a note holds nothing to import
        // (a scene of cameras and lights, empty objects).
        opened->close();
        eraseImportEntity(modelId);
        const std::wstring reason = takeUnreadReason(path);
        refuseModelFile(path, reason.empty() ? std::wstring(L"文件中没有可导入的三角面") : reason);
        return 0;
    }
    auto* multi = new HvMulSpTriMesh();
    const HvDbCmColor& colour = opened->color();
    multi->setColor(static_cast<uint32_t>(colour.red() | colour.green() << 8 | colour.blue() << 16));
    for (int part = 1; part <= info->GetSubNumGeo(); ++part)
        multi->AddTriMesh(SceneTriMesh(*info, part, g_insertMatrix, true));
    opened->close();

    const DbObjectId multiId = appendToWorkingDatabase(multi);
    if (!multiId.isPtNULL()) registerImportedEntity(multiId, title, frame);
    eraseImportEntity(modelId);
    return 1;
}

int ImportDxfFile(const std::wstring& path, FrameMessages* frame) {
    if (!fileExists(path) || !fitsModelPath(path)) return 0;
    auto* drawing = new HvSpDxf();
    drawing->SetModelInfo(path.c_str());
    const DbObjectId id = appendToWorkingDatabase(drawing);
    hvedCommand(L"redrawall");
    if (id.isPtNULL()) return 1;
    // A drawing that the graphics system could not read is refused (its
    // entity goes again); the notes of one it read stay for the command.
    std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    for (const RkGsUnreadFiles::Note& note : notes) {
        if (!sameFile(note.path, path)) continue;
        eraseImportEntity(id);
        hvedCommand(L"redrawall");
        refuseModelFile(path, note.reason);
        return 0;
    }
    for (const RkGsUnreadFiles::Note& note : notes) RkGsUnreadFiles::note(note.path, note.reason);
    registerImportedEntity(id, GetFileTitlePart(path), frame);
    return 1;
}

int ImportDatabaseFile(const std::wstring& path, FrameMessages* frame) {
    if (!fileExists(path)) {
        if (frame) frame->OnProgress(-1, 0, {});
        return 1;
    }
    if (frame) frame->OnStatusText(L"正在检查文件，请耐心等候...");
    EntityGuidIndex::Instance();
    auto read = std::make_unique<HvDbDatabase>(true, false);
    if (const int status = read->readFile(path.c_str(), false, 32, false, nullptr); status != Vand::eOk) {
        if (frame) frame->OnStatusText(L"就绪");
        platform::messageBox(RefusedFileMessage(path, status, read->lastReadReport()), L"导入模型",
                             platform::MB_OK | platform::MB_ICONERROR);
        return 0;
    }
    // Records of the file that were passed over are told with the files the import could not read.
    if (const std::wstring passedOver = ReadGapsMessage(&read->lastReadReport(), {}); !passedOver.empty())
        RkGsUnreadFiles::note(path, passedOver);
    if (frame) frame->OnProgress(0, read->approxNumObjects(), {});

    HvDbDatabase* working = importWorkingDatabase();
    HvDbBlockTableRecordIterator* iterator = nullptr;
    if (working && read->newEntityIterator(iterator) == Vand::eOk && iterator) {
        std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
        for (iterator->start(); !iterator->done(); iterator->step()) {
            RkDbEntity* entity = nullptr;
            if (iterator->getEntity(entity, KtDb::kForWrite) != Vand::eOk || !entity) continue;
            HvDbBlockTable* blocks = nullptr;
            HvDbLayerTable* layers = nullptr;
            HvDbMaterialTextureTable* materials = nullptr;
            HvDbTextureTable* textures = nullptr;
            working->getBlockTable(blocks, KtDb::kForWrite);
            working->getLayerTable(layers, KtDb::kForWrite);
            working->getSymbolTable(materials, KtDb::kForWrite);
            working->getSymbolTable(textures, KtDb::kForWrite);
            appendReadEntity(entity, blocks, layers, materials, textures);
            for (RkDbObject* table : std::initializer_list<RkDbObject*>{blocks, layers, materials, textures}) {
                if (table) table->close();
            }
            entity->close();
        }
    }
    hvedCommand(L"redrawall");
    const std::wstring classification = ReadXrecordText(L"RkStratahub", L"Construct", read.get());
    read.reset();
    if (!classification.empty() && frame) frame->OnProjectXml(16, classification);
    if (frame) frame->OnProgress(-1, 0, {});
    return 1;
}

int ImportPlaceholderFile(const std::wstring& /*path*/, FrameMessages* /*frame*/) { return 1; }
