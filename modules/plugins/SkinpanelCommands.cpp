/*
 * Carries out the module's commands: a greeting, the texture library dialog, test entities for the
 * model space, and saving and reading a drawing. The commands that add entities build them on the
 * heap and pass them to appendSkinpanelEntity, which settles ownership: an accepted entity is
 * closed, a refused one deleted. The working database is fetched anew in each command that needs
 * it, and those that cannot do without it return quietly when there is none.
 */
#include "modules/plugins/Skinpanel.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApDocument.h"
#include "database/HvApFramework.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbTextureUnit.h"
#include "modules/plugins/SkinpanelDialogs.h"
#include "modules/plugins/SkinpanelEntities.h"
#include "platform/os/Prompt.h"

#include <filesystem>
#include <optional>

namespace {

// Pairs of label and pattern separated by bars, closed by a double bar; the first pair shows
// drawings, the second shows all files.
constexpr const wchar_t* kSkinpanelDrawingFilter = L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||";

// Null when there is no host or when the host has no working database, so callers need a single
// test.
HvDbDatabase* skinpanelWorkingDb() {
    DbHostApplicationServices* host = dbHostApplicationServices();
    return host ? host->workingDatabase() : nullptr;
}

// Adds the entity to the model space; a refused entity is deleted.
void appendSkinpanelEntity(RkDbEntity* entity) {
    HvDbDatabase* database = skinpanelWorkingDb();
    DbObjectId id;
    if (!database || database->addKtDbEntity(id, entity) != Vand::eOk) {
        delete entity;
        return;
    }
    entity->close();
}

// The loop includes both ends and adds the six texture ids 4, 5, 6, 7, 8 and 9, the same ones that
// test_texlib_box puts on its box.
void addTextureCachePool() {
    auto* pool = new CModelTexCachePool_TEST();
    for (int32_t id = 4; id <= 9; ++id) pool->AddLibraryTexture(DbObjectId(id));
    appendSkinpanelEntity(pool);
}

// Used for both saving and reading, so the two share filter and extension. Callers treat a missing
// value and an empty path alike, as no choice.
std::optional<std::wstring> askDrawingFile(bool save) {
    platform::FileDialogRequest request;
    request.save = save;
    request.defaultExtension = L".hvb";
    request.filter = kSkinpanelDrawingFilter;
    return platform::askFileName(request);
}

}  // namespace

namespace skinpanel {

void HELLO_Skinpanel() { platform::messageBox(L"Hello, Rk Murovantex 1.0 by Skinpanel.dll!", L"", platform::MB_OK); }

// The dialog is made even when the library is null; it then disables the controls that need one.
void SetTexLibraryPath() {
    CInteractionalUI dialog(systemLibrary());
    dialog.doModal();
}

// Gives the box's six texture slots the ids 4 to 9: slot 0 gets 4 and slot 5 gets 9.
void test_texlib_box() {
    auto* box = new CSkinpanel_Test();
    for (int i = 0; i < 6; ++i) box->m_TextureIds[i] = DbObjectId(4 + i);
    appendSkinpanelEntity(box);
}

void test_texcachepool_box() { addTextureCachePool(); }

// The pool is added before document, database and path are checked, so it stays in the drawing
// even when the user cancels the save.
void test_texcachepool_Save() {
    addTextureCachePool();
    HvApDocImpManager* manager = hvDocManagerPtr();
    HvApDocument* document = manager ? manager->curDocument() : nullptr;
    HvDbDatabase* database = skinpanelWorkingDb();
    if (!document || !database) return;
    const std::optional<std::wstring> path = askDrawingFile(true);
    if (!path || path->empty()) return;
    database->saveAs(path->c_str());
    HvApFrameworkApp* application = manager->application();
    // Path and title are set only when both the framework document and the application exist. For
    // "/work/house.hvb" the path is passed whole and the title becomes "house".
    if (CDocument* framework = document->cDoc(); framework && application) {
        application->setPathName(framework, path->c_str(), true);
        // The title is the file's name without its extension, as the save dialog gives it.
        application->setTitle(framework, std::filesystem::path(*path).stem().wstring().c_str());
    }
}

// Reads into the current working database and does not create another one.
void test_texcachepool_read() {
    HvDbDatabase* database = skinpanelWorkingDb();
    if (!database) return;
    const std::optional<std::wstring> path = askDrawingFile(false);
    if (!path || path->empty()) return;
    database->readFile(path->c_str(), false, 32, false, nullptr);
}

// Draws a square that carries the first texture of the drawing. The square is added in any case;
// without a texture table, a texture record or a material table it just has no material.
void test_MarterTexture() {
    HvDbDatabase* database = skinpanelWorkingDb();
    if (!database) return;
    auto* quad = new RkDbMarterTexture_TEST();
    // The corners run round a 10 by 10 square in the plane y = 0, with x from 100 to 110 and z
    // from 0 to 10.
    quad->point({RkGePoint(100, 0, 10), RkGePoint(100, 0, 0), RkGePoint(110, 0, 0), RkGePoint(110, 0, 10)});

    HvDbMaterialTextureTable* materials = nullptr;
    HvDbTextureTable* textures = nullptr;
    // A table that cannot be opened is treated as absent, and the steps that need it are skipped.
    if (database->getSymbolTable(materials, KtDb::kForWrite) != Vand::eOk) materials = nullptr;
    if (database->getSymbolTable(textures, KtDb::kForWrite) != Vand::eOk) textures = nullptr;
    HvDbTextureTableRecord* texture = nullptr;
    if (textures) {
        HvDbTextureTableIterator* iterator = nullptr;
        if (textures->newIterator(iterator, true, true) == Vand::eOk && iterator) {
            // Only the first record is taken, so there is no loop; an empty table leaves the
            // texture null.
            if (!iterator->done() && iterator->getRecord(texture, KtDb::kForWrite) != Vand::eOk) texture = nullptr;
            delete iterator;
        }
    }
    if (materials && texture) {
        // The material record joins the table first, so that the unit it
        // takes belongs to a database; the entity then carries the record.
        auto* material = new HvDbMaterialTextureTableRecord();
        // The number from incIdCount goes in front to tell the names apart: 12 gives
        // "12_HvDbMaterialTextureTableRecord".
        material->setName((std::to_wstring(database->incIdCount()) + L"_HvDbMaterialTextureTableRecord").c_str());
        DbObjectId materialId;
        if (materials->add(materialId, material) == Vand::eOk) {
            auto* unit = new RkDbTextureUnit();
            unit->LoadTexture(texture->objectId());
            // A refused unit belongs to nobody else and is deleted here; the square gets the
            // material id all the same.
            if (material->appendDbTextureUnit(unit) != Vand::eOk) delete unit;
            quad->MaterialTextureTableRecordId(materialId);
        } else {
            delete material;
        }
    }
    // Closed only now because the unit above still needs the record's object id.
    if (texture) texture->close();
    appendSkinpanelEntity(quad);
}

}  // namespace skinpanel
