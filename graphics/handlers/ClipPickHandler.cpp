#include "graphics/handlers/ClipPickHandler.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "database/RkGsNode.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/InfoVisitor.h"
#include "graphics/handlers/PickLine.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/ScenePicks.h"
#include "spatial/HvOctfinder.h"
#include "spatial/HvOctreeIndex.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Transform>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

const wchar_t* const ClipPickHandler::kIndexName = L"OctreeIndexTest";

namespace {

// How far outside a box face the entry point may lie on the other two axes.
constexpr double kEntrySlack = 0.00001;

// Entity → object id of the live (not erased) entities of the working database.
using ClipPickEntityIds = std::unordered_map<const RkDbEntity*, int32_t>;

ClipPickEntityIds liveClipPickEntities() {
    ClipPickEntityIds live;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    for (int32_t i = 0; i < ids.length(); ++i) {
        if (const RkDbEntity* entity = RkDbEntity::cast(ids[i].object())) live.emplace(entity, ids[i].asIntId());
    }
    return live;
}

// The clip pick's octree of one database and the entities (with their ids)
// it was built over. The octree keeps entity pointers and asks the entities
// for their extents when picking, so it is used only while the database's
// live entities are exactly those it was built over; otherwise (a reset
// model, an erased, freed or added entity) it is dropped and built again.
// Registered as a reactor of its database, which owns it: the octree and a
// manager made for it go with the database.
class ClipPickIndexHolder : public HvDbDatabaseReactor {
public:
    explicit ClipPickIndexHolder(HvDbDatabase* database) : mDatabase(database) {}
    ~ClipPickIndexHolder() override {
        std::lock_guard<std::mutex> guard(registryLock());
        std::erase(registry(), this);
    }

    // The holder of `database`, made and registered when it has none.
    static ClipPickIndexHolder& of(HvDbDatabase* database) {
        std::lock_guard<std::mutex> guard(registryLock());
        for (ClipPickIndexHolder* holder : registry())
            if (holder->mDatabase == database) return *holder;
        auto* holder = new ClipPickIndexHolder(database);
        registry().push_back(holder);
        database->addReactor(holder);
        return *holder;
    }

    // The octree over the database's current entities, listed by name in
    // its index manager (one is made when the database has none).
    HvOctreeIndex* upToDate() {
        ClipPickEntityIds live = liveClipPickEntities();
        if (!mIndex || live != mFiled) rebuild(std::move(live));
        HvOctfinder* manager = nullptr;
        mDatabase->getOctfinder(manager, KtDb::kForWrite);
        if (!manager) {
            if (!mOwnManager) mOwnManager = std::make_unique<HvOctfinder>();
            manager = mOwnManager.get();
            mDatabase->setOctfinder(manager);
        }
        manager->RemoveIndex(mIndex.get());
        manager->AddIndex(mIndex.get());
        return mIndex.get();
    }

private:
    void rebuild(ClipPickEntityIds live) {
        HvOctfinder* manager = nullptr;
        mDatabase->getOctfinder(manager, KtDb::kForWrite);
        if (manager && mIndex) manager->RemoveIndex(mIndex.get());
        mIndex = std::make_unique<HvOctreeIndex>();
        mIndex->SetIndexName(ClipPickHandler::kIndexName);
        RkDbExtents model;
        getModelExtents(model);
        mIndex->Create(model.minPoint(), model.maxPoint(), ClipPickHandler::kIndexDepth);
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        for (int32_t i = 0; i < ids.length(); ++i) {
            RkDbEntity* entity = nullptr;
            const int status = hvdbOpenEntityById(entity, ids[i], KtDb::kForRead);
            if (status == 0 && entity) mIndex->InsertModel(entity);
            if (entity) entity->close();
        }
        // An entity that would not open is left out of the octree but still
        // counts as seen, so it does not make every pick build again.
        mFiled = std::move(live);
    }

    static std::vector<ClipPickIndexHolder*>& registry() {
        static std::vector<ClipPickIndexHolder*> all;
        return all;
    }
    static std::mutex& registryLock() {
        static std::mutex lock;
        return lock;
    }

    HvDbDatabase* mDatabase;
    std::unique_ptr<HvOctreeIndex> mIndex;
    std::unique_ptr<HvOctfinder> mOwnManager;
    ClipPickEntityIds mFiled;
};

// The triangle corners of an entity's subgraph where the scene shows them:
// each geometry's corners carried through every transform from the scene's
// root down to it (the entity's own matrix and the transforms above its node
// included), in the coordinates the pointer pick's ray is given in.
class SceneTriangleCorners : public osg::NodeVisitor {
public:
    SceneTriangleCorners(const osg::Matrixd& above, KtArray<RkGePoint>& corners)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mAbove(above), mCorners(corners) {}

    void apply(osg::Geode& geode) override {
        const osg::Matrixd toScene = osg::computeLocalToWorld(getNodePath()) * mAbove;
        for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
            const osg::Geometry* geometry = geode.getDrawable(i)->asGeometry();
            if (!geometry) continue;
            KtArray<RkGePoint> local;
            InfoVisitor::appendTriangleCorners(*geometry, local);
            for (int32_t k = 0; k < local.length(); ++k) {
                const osg::Vec3d placed = osg::Vec3d(local[k].x, local[k].y, local[k].z) * toScene;
                mCorners.append(RkGePoint(placed.x(), placed.y(), placed.z()));
            }
        }
        traverse(geode);
    }

private:
    osg::Matrixd mAbove;
    KtArray<RkGePoint>& mCorners;
};

// The triangle corners of the entity's scene node in scene coordinates;
// false when the entity has no node.
bool sceneTriangleCorners(const RkDbEntity& entity, KtArray<RkGePoint>& corners) {
    auto* gsNode = dynamic_cast<RkGsOsgNode*>(entity.gsNode());
    osg::Node* node = gsNode ? gsNode->getOsgNode() : nullptr;
    if (!node) return false;
    osg::Matrixd above;
    const osg::NodePathList paths = node->getParentalNodePaths();
    if (!paths.empty()) {
        osg::NodePath path = paths.front();
        path.pop_back();
        above = osg::computeLocalToWorld(path);
    }
    SceneTriangleCorners collector(above, corners);
    node->accept(collector);
    return true;
}

// Whether the line from `start` along `direction` meets a triangle of the
// entity's scene node (its corners three a triangle).
bool rayMeetsEntityTriangles(const RkGePoint& start, const RkGeVector& direction, const RkDbEntity& entity) {
    KtArray<RkGePoint> corners;
    if (!sceneTriangleCorners(entity, corners)) return false;
    const PickLine ray(start, direction);
    RkGePoint hit;
    for (int32_t i = 0; i + 2 < corners.length(); i += 3) {
        if (ray.intersectTriangle(PickTriangle(corners[i], corners[i + 1], corners[i + 2]), hit)) return true;
    }
    return false;
}

RkGePoint narrowedClipPickPoint(const osg::Vec3d& point) {
    const osg::Vec3f narrowed(point);
    return RkGePoint(narrowed.x(), narrowed.y(), narrowed.z());
}

}  // namespace

ClipPickHandler::~ClipPickHandler() = default;

bool ClipPickHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
    using Event = osgGA::GUIEventAdapter;
    if (!mEnabled || !mClipBox || !mKernel || !mStatusControl) return false;
    if (ea.getEventType() != Event::PUSH || ea.getButtonMask() != Event::LEFT_MOUSE_BUTTON) return false;
    const int modifiers = ea.getModKeyMask();
    if (modifiers == Event::MODKEY_LEFT_CTRL || modifiers == Event::MODKEY_LEFT_SHIFT) return false;
    const int mode = mStatusControl->GetClipPickMode();
    if (mode != 1 && mode != 2) return false;
    if (isPointerOverEmpty(ea, mKernel)) return false;
    const RkDbExtents clip(RkGePoint(mClipBox->xMin(), mClipBox->yMin(), mClipBox->zMin()),
                           RkGePoint(mClipBox->xMax(), mClipBox->yMax(), mClipBox->zMax()));
    octreePickWithClipBox(clip, mKernel, ea);
    return false;
}

bool octreePickWithClipBox(const RkDbExtents& clip, osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event) {
    osg::ref_ptr<osgUtil::LineSegmentIntersector> pick = makePointerPick(kernel, event);
    if (!pick) return false;
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (!database) return false;
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return false;
    const RkGePoint start = narrowedClipPickPoint(pick->getStart());
    const RkGePoint end = narrowedClipPickPoint(pick->getEnd());
    osg::ref_ptr<osg::Group> group;
    {
        // The database's entities and its index manager may be changed by
        // the UI thread while this runs on the rendering thread.
        std::lock_guard<platform::ReentrantLock> guard(client->lock());
        HvOctreeIndex* index = ClipPickIndexHolder::of(database).upToDate();
        KtArray<HvNodeData*> candidates;
        index->IntersectPickWithClipbox(clip, start, end, true, candidates);
        const HvNodeData* chosen = nearestClipHit(start, end, candidates);
        if (!chosen) return false;
        auto* node = dynamic_cast<RkGsOsgNode*>(chosen->entity()->gsNode());
        group = node ? node->getOsgGroup() : nullptr;
    }
    return group && highlightNode(group.get(), kPickRed, kPickGreen, kPickBlue, false);
}

HvNodeData* nearestClipHit(const RkGePoint& start, const RkGePoint& end, const KtArray<HvNodeData*>& candidates) {
    const RkGeVector d = end - start;
    struct Entered {
        HvNodeData* candidate;
        double distance;
    };
    std::vector<Entered> entered;
    for (int32_t i = 0; i < candidates.length(); ++i) {
        HvNodeData* candidate = candidates[i];
        if (!candidate || !candidate->entity()) continue;
        const RkGePoint min = candidate->extents()->minPoint();
        const RkGePoint max = candidate->extents()->maxPoint();
        // Per axis, the parameter where the ray reaches the near face of
        // the box's slab; −1 on axes whose slab holds the start or that the
        // ray moves away from.
        bool inside = true;
        double t[3] = {-1.0, -1.0, -1.0};
        for (int axis = 0; axis < 3; ++axis) {
            if (min[axis] > start[axis]) {
                inside = false;
                if (d[axis] > 0.0) t[axis] = (min[axis] - start[axis]) / d[axis];
            } else if (start[axis] > max[axis]) {
                inside = false;
                if (d[axis] < 0.0) t[axis] = (max[axis] - start[axis]) / d[axis];
            }
        }
        if (inside) return candidate;
        int k = 0;
        if (t[1] > t[k]) k = 1;
        if (t[2] > t[k]) k = 2;
        if (t[k] < 0.0) continue;
        const RkGePoint p = start + d * t[k];
        bool onFace = true;
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == k) continue;
            if (p[axis] < min[axis] - kEntrySlack || p[axis] > max[axis] + kEntrySlack) onFace = false;
        }
        if (onFace) entered.push_back({candidate, start.distanceTo(p)});
    }
    std::stable_sort(entered.begin(), entered.end(),
                     [](const Entered& a, const Entered& b) { return a.distance < b.distance; });
    for (const Entered& e : entered) {
        if (rayMeetsEntityTriangles(start, d, *e.candidate->entity())) return e.candidate;
    }
    return nullptr;
}
