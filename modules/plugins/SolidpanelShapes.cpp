// The test and demonstration commands of Solidpanel: sample shapes, the
// spatial index, model-file entities and three graphics-system features.

#include "modules/plugins/SolidpanelCommands.h"
#include "modules/plugins/SolidpanelFolderWalk.h"
#include "modules/plugins/SolidpanelSettings.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbDatahttp.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSp3ds.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpIve.h"
#include "spatial/HvOctfinder.h"
#include "spatial/HvOctreeIndex.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

HvDbDatabase* workingDb() { return dbHostApplicationServices()->workingDatabase(); }

// Appends a new entity to the working database's model space (which closes
// it); an entity the database refuses is freed.
void appendShape(HvDbDatabase* database, RkDbEntity* entity) {
    if (database->addKtDbEntity(entity) != Vand::eOk) delete entity;
}

// The index managers and octrees the commands made for one database. The
// database owns its reactors and deletes this holder with itself, which
// frees them; the database never frees a manager or an index itself.
class SolidpanelIndexHolder : public HvDbDatabaseReactor {
public:
    explicit SolidpanelIndexHolder(HvDbDatabase* database) : mDatabase(database) { holders().push_back(this); }
    ~SolidpanelIndexHolder() override { std::erase(holders(), this); }

    // The holder of `database`, made and registered when it has none.
    static SolidpanelIndexHolder& of(HvDbDatabase* database) {
        for (SolidpanelIndexHolder* holder : holders())
            if (holder->mDatabase == database) return *holder;
        auto* holder = new SolidpanelIndexHolder(database);
        database->addReactor(holder);
        return *holder;
    }

    HvOctfinder* newManager() { return mManagers.emplace_back(std::make_unique<HvOctfinder>()).get(); }
    HvOctreeIndex* newIndex() { return mIndexes.emplace_back(std::make_unique<HvOctreeIndex>()).get(); }

    // Unhooks everything the holders own from their databases and frees it
    // (the module is going away, and its code with it).
    static void releaseAll() {
        while (!holders().empty()) {
            SolidpanelIndexHolder* holder = holders().back();
            holder->detach();
            holder->mDatabase->removeReactor(holder);
            delete holder;
        }
    }

private:
    void detach() {
        HvOctfinder* attached = nullptr;
        mDatabase->getOctfinder(attached, KtDb::kForRead);
        if (!attached) return;
        const bool ours = std::any_of(mManagers.begin(), mManagers.end(),
                                      [attached](const auto& manager) { return manager.get() == attached; });
        if (ours) {
            mDatabase->setOctfinder(nullptr);
            return;
        }
        for (const auto& index : mIndexes) attached->RemoveIndex(index.get());
    }

    static std::vector<SolidpanelIndexHolder*>& holders() {
        static std::vector<SolidpanelIndexHolder*> all;
        return all;
    }

    HvDbDatabase* mDatabase;
    std::vector<std::unique_ptr<HvOctfinder>> mManagers;
    std::vector<std::unique_ptr<HvOctreeIndex>> mIndexes;
};

// The chosen file of an open-file question, or empty when it was cancelled.
std::wstring askModelFile(const wchar_t* filter, const wchar_t* extension, const wchar_t* initialName) {
    platform::FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = extension;
    request.fileName = initialName;
    return platform::askFileName(request).value_or(std::wstring());
}

}  // namespace

namespace solidpanel {

void HELLO() { platform::messageBox(L"Hello, Rk Murovantex 1.0!", L"", platform::MB_OK); }

void drawshape() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    auto* cylinder = new HvSpCylinder();
    cylinder->setColor(213413u, 1);
    cylinder->Center(RkGePoint(0, 0, 0));
    cylinder->Radius(50);
    cylinder->Height(200);
    appendShape(database, cylinder);
}

void randshapes() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    // Each coordinate and size takes its own draw, in this order.
    auto centre = [] {
        const int x = (platform::crtRand() - 500) * 1000;
        const int y = (platform::crtRand() - 500) * 1000;
        const int z = (platform::crtRand() - 50) * 100;
        return RkGePoint(x, y, z);
    };
    for (int i = 0; i < 200; ++i) {
        auto* cylinder = new HvSpCylinder();
        cylinder->Center(centre());
        cylinder->Height(platform::crtRand() * 30);
        cylinder->Radius(platform::crtRand() * 16);
        cylinder->setColorIndex(2, 1);
        appendShape(database, cylinder);
    }
    for (int i = 0; i < 200; ++i) {
        auto* box = new HvSpBox();
        box->Center(centre());
        box->LengthX(platform::crtRand() * 50);
        box->LengthY(platform::crtRand() * 30);
        box->LengthZ(platform::crtRand() * 5);
        box->setColorIndex(3, 1);
        appendShape(database, box);
    }
}

void drawSolidpartsAll() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    auto* combo = new HvSpComboX();
    combo->setColor(0x0000FFu, 1);
    combo->Center(RkGePoint(600, 0, 0));
    combo->Radius(30);
    combo->Height(30);
    combo->LengthX(50);
    combo->LengthZ(70);
    appendShape(database, combo);
}

void createIndexManager() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    database->setOctfinder(SolidpanelIndexHolder::of(database).newManager());
}

void drawOctreeBox() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    SolidpanelIndexHolder& holder = SolidpanelIndexHolder::of(database);
    HvOctfinder* manager = nullptr;
    database->getOctfinder(manager, KtDb::kForWrite);
    // The index needs a manager to join; one is made when none is attached.
    if (!manager) {
        manager = holder.newManager();
        database->setOctfinder(manager);
    }
    HvOctreeIndex* index = holder.newIndex();
    index->SetIndexName(L"OctreeIndexTest");
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    RkDbExtents box;
    GloGetGroupIdRkExtendsBaseUI(ids, box);
    index->Create(box.minPoint(), box.maxPoint(), 5);
    manager->AddIndex(index);
    // Read-only opens: filing entities in the index changes nothing to report.
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != Vand::eOk || !object) continue;
        if (RkDbEntity* entity = RkDbEntity::cast(object)) index->InsertModel(entity);
        object->close();
    }
}

void load3ds() {
    HvDbDatabase* database = workingDb();
    if (!database) {
        platform::messageBox(L"当前数据库出错!!", L"", platform::MB_OK);
        return;
    }
    const std::wstring path = askModelFile(L"Solution Files (*.3ds)|*.3ds||", L"3ds", L".3ds");
    // A cancelled question appends nothing.
    if (path.empty()) return;
    auto* model = new HvSp3ds();
    model->setTransparency(50, 1);
    model->SetModelInfo(path.c_str());
    appendShape(database, model);
}

void loaddxf() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    const std::wstring path = askModelFile(L"Solution Files (*.dxf)|*.dxf||", L"dxf", L".dxf");
    if (path.empty()) return;
    auto* model = new HvSpDxf();
    model->SetModelInfo(path.c_str());
    appendShape(database, model);
}

void loadIve() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    platform::FileDialogRequest request;
    request.title = L"从下面选文件夹目录:";
    request.pickFolder = true;
    const std::optional<std::wstring> folder = platform::askFileName(request);
    if (!folder || folder->empty()) return;
    const std::filesystem::path root = platform::pathFromText(platform::wideToUtf8(*folder));
    std::vector<std::filesystem::path> files = findTileFiles(root, "Data", ".ive");
    if (files.empty()) files = findTileFiles(root, "Data", ".osg");
    for (const std::filesystem::path& file : files) {
        auto* model = new HvSpIve();
        model->SetModelInfo(platform::utf8ToWide(file.string()).c_str());
        appendShape(database, model);
    }
}

void CollisionCheck() {
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    RkGsDevice* device = manager ? manager->device() : nullptr;
    RkGsView* view = device ? device->viewAt(0) : nullptr;
    if (view) view->checkSelectionInterference();
}

void OffScreen() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    if (!manager || !manager->device() || !manager->model()) return;
    RkGsView* mainView = manager->device()->viewAt(0);
    RkGsDevice* offscreen = manager->offscreenDevice();
    RkGsView* offscreenView = offscreen ? offscreen->viewAt(0) : nullptr;
    if (!mainView || !offscreenView) return;
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) != Vand::eOk || !object) continue;
        if (RkDbEntity* entity = RkDbEntity::cast(object)) offscreenView->addToScene(entity, nullptr);
        object->close();
    }
    RkGePoint eye;
    RkGePoint target;
    RkGeVector up;
    {
        // One camera, not the eye of one frame of the redraw worker and the
        // target or up of the next.
        HvSceneChangeScope drawingHeld;
        mainView->eye(eye);
        mainView->target(target);
        mainView->upVector(up);
    }
    offscreenView->setView(eye, target, up, 0, 0, 0);
    const std::wstring file = snapshotFile(snapshotPattern(), 0);
    platform::createFolderPath(platform::pathFromText(platform::wideToUtf8(file)).parent_path());
    RkGsRect rect;
    rect.right = 500;
    rect.bottom = 500;
    offscreenView->captureToFileAtSize(file.c_str(), 0, 0, rect);
}

void FileClice() {
    HvDbDatabase* database = workingDb();
    if (!database) return;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    const std::wstring folder = sliceFolder();
    platform::createFolderPath(platform::pathFromText(platform::wideToUtf8(folder)));
    HvDbDatahttp slicer;
    slicer.SetOperDatabase(database);
    // A folder or index name too long for the slicer's fields is refused by
    // it; writing on would put the slices in the working folder instead.
    if (!slicer.SetSavePath(folder.c_str())) return;
    if (!slicer.initIndexFile(sliceIndexName().c_str())) return;
    slicer.SetCliceFileMax(10240);
    slicer.SaveConFigFile(nullptr);
    slicer.SaveEntity(ids);
    slicer.releaseIndexFile();
}

void releaseCommandState() {
    closeLightDialogs();
    SolidpanelIndexHolder::releaseAll();
}

}  // namespace solidpanel
