#pragma once

// A recording graphics library for the document tests: real device, view,
// model, node and utilities objects that log every call into one
// FakeGraphicsWorld. The library is built as a test module and loaded by the
// database library as its graphics library; tests reach the world through
// the exported fakeGraphicsWorld().

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "database/RkDbObject.h"
#include "database/RkGiDrawable.h"
#include "database/RkGsClassFactory.h"
#include "database/RkGsDevice.h"
#include "database/RkGsModel.h"
#include "database/RkGsNode.h"
#include "database/RkGsUtils.h"
#include "database/RkGsView.h"
#include "platform/os/MessagePump.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the fake graphics objects did, and the switches that steer them. Calls
// may come from any thread.
struct FakeGraphicsWorld {
    // Appends a call ("device1 update", "model1 onadd 7", ...).
    void record(const std::wstring& call) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        changed.notify_all();
    }
    std::vector<std::wstring> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // The calls so far, forgetting them.
    std::vector<std::wstring> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::wstring> out;
        out.swap(calls);
        return out;
    }
    // The recorded calls that start with `prefix`.
    std::vector<std::wstring> matching(const std::wstring& prefix) {
        std::vector<std::wstring> out;
        for (const std::wstring& call : snapshot())
            if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
        return out;
    }
    // Waits until `condition` holds (checked whenever a call is recorded, and
    // every 10 ms); false after `timeoutMs`.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            lock.unlock();
            if (condition()) return true;
            lock.lock();
            if (std::chrono::steady_clock::now() >= until) return false;
            changed.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> calls;
    // Frames drawn by window devices.
    std::atomic<int> updates{0};
    // A frame takes this long (to keep the redraw worker busy).
    std::atomic<int> updateDelayMs{0};
    // A frame is being drawn right now.
    std::atomic<bool> drawing{false};
    // Called inside every frame of a window device, on the drawing thread,
    // as the scene's own event handlers run there (set while no frame runs).
    std::function<void()> frameHandler;
    // What the status control answers, and whether the utilities have one.
    std::atomic<bool> renderContinuously{false};
    std::atomic<bool> hasStatusControl{true};
    // Numbers the objects made.
    std::atomic<int> nextNumber{1};
    // Models keep the current document's selection and hide sets as the
    // scene model does: an entity's id moves between the selection and
    // un-selection sets by its highlight, between the hide and un-hide sets
    // by its visibility, when it is added or handed over changed.
    std::atomic<bool> keepDocumentSets{false};
    // Views write a 24-bit bitmap file of their off-screen size for every
    // captureToFile (rows bottom-up; the blue byte of a pixel is the low byte
    // of its row counted from the top, green the high byte, red the number of
    // pictures written so far, low byte).
    std::atomic<bool> writeCaptures{false};
    std::atomic<int> capturesWritten{0};
    // The image operations the utilities answer (none unless a test sets them).
    std::atomic<RkGiImageOperate*> imageOperate{nullptr};
};

// The world of the loaded fake library (exported by it).
extern "C" FakeGraphicsWorld* fakeGraphicsWorld();
typedef FakeGraphicsWorld* (*FakeGraphicsWorldFunc)();

// The number of a database object for the call log: its integer id, or -1.
inline std::wstring fakeDrawableName(const RkGiDrawable* drawable) {
    const RkDbObject* object = RkDbObject::cast(drawable);
    return std::to_wstring(object ? object->objectId().asIntId() : -1);
}

class FakeNode : public RkGsNode {
public:
    FakeNode(FakeGraphicsWorld* world, std::wstring name) : mWorld(world), mName(std::move(name)) {}
    bool computeBounds(RkDbExtents&) override { return false; }
    bool blink() override {
        ++blinks;
        mWorld->record(L"node " + mName + L" blink");
        return true;
    }
    void* drawGraphBase() override { return nullptr; }
    int setAttributeChanged(int) override { return 0; }

    std::atomic<int> blinks{0};

private:
    FakeGraphicsWorld* mWorld;
    std::wstring mName;
};

class FakeView : public RkGsView {
public:
    FakeView(FakeGraphicsWorld* world) : mWorld(world), name(L"view" + std::to_wstring(world->nextNumber++)) {}
    ~FakeView() override = default;
    int setView(const RkGePoint& e, const RkGePoint& t, const RkGeVector& u, double, double, int) override {
        eyePoint = e;
        targetPoint = t;
        up = u;
        ++setViews;
        mWorld->record(name + L" setView");
        return 0;
    }
    RkGePoint* viewCentre(RkGePoint& out) override {
        out = centre;
        return &out;
    }
    int setViewCentre(const RkGePoint& point) override {
        centre = point;
        return 0;
    }
    RkGePoint* eye(RkGePoint& out) override {
        out = eyePoint;
        return &out;
    }
    RkGePoint* target(RkGePoint& out) override {
        out = targetPoint;
        return &out;
    }
    RkGeVector* upVector(RkGeVector& out) override {
        out = up;
        return &out;
    }
    double getViewValue1() override { return value1; }
    double getViewValue2() override { return value2; }
    void setViewValue1(double value) override {
        value1 = value;
        mWorld->record(name + L" setViewValue1");
    }
    void setViewValue2(double value) override {
        value2 = value;
        mWorld->record(name + L" setViewValue2");
    }
    int startRendering() override {
        mWorld->record(name + L" startRendering");
        return 0;
    }
    int home(double time) override {
        mWorld->record(name + L" home " + std::to_wstring(static_cast<int>(time * 10)));
        return 0;
    }
    void attachModel(RkGsModel*) override { mWorld->record(name + L" attachModel"); }
    // What the database library never calls: recorded by name only.
    int isPerspective() override { return 1; }
    void zoomExtents(const RkGePoint&, const RkGePoint&) override { mWorld->record(name + L" zoomExtents"); }
    void centerOnPoint(double, double, double) override { mWorld->record(name + L" centerOnPoint"); }
    void setFrustum(double, double, double, double, double, double) override {
        mWorld->record(name + L" setFrustum");
    }
    void frustum(double& l, double& r, double& b, double& t, double& n, double& f) override {
        l = r = b = t = n = f = 0;
    }
    void applyFrustum() override { mWorld->record(name + L" applyFrustum"); }
    void moveCameraBy(const RkGeVector&) override { mWorld->record(name + L" moveCameraBy"); }
    void setBlockColor(const uint32_t*) override { mWorld->record(name + L" setBlockColor"); }
    int setSkyBox(const wchar_t*) override { return 0; }
    void removeSkyBox() override { mWorld->record(name + L" removeSkyBox"); }
    void setCameraPathFile(const char*) override { mWorld->record(name + L" setCameraPathFile"); }
    void startPathRecording() override { mWorld->record(name + L" startPathRecording"); }
    bool cameraPathPoints(KtArray<RkGePoint>&) override { return false; }
    void loadTravelPath(const char*) override { mWorld->record(name + L" loadTravelPath"); }
    void writeTravelPath(const char*, const char*) override { mWorld->record(name + L" writeTravelPath"); }
    bool addToScene(RkGiDrawable* drawable, RkGsModel*) override {
        mWorld->record(name + L" addToScene " + fakeDrawableName(drawable));
        return true;
    }
    void setUpOffscreenContext(const RkGsRect& rect) override {
        offscreenWidth = rect.right - rect.left;
        offscreenHeight = rect.bottom - rect.top;
        mWorld->record(name + L" setUpOffscreenContext");
    }
    bool captureToFile(const wchar_t* path) override {
        const std::wstring file = path ? path : L"";
        mWorld->record(name + L" captureToFile " + file);
        return mWorld->writeCaptures && writeFakeBitmap(std::filesystem::path(file));
    }
    bool captureToFileAtSize(const wchar_t* path, int, int, const RkGsRect& rect) override {
        mWorld->record(name + L" captureToFileAtSize " + std::wstring(path ? path : L"") + L" " +
                       std::to_wstring(rect.right - rect.left) + L"x" + std::to_wstring(rect.bottom - rect.top));
        return true;
    }
    bool writeScene(const wchar_t*) override { return false; }
    void openSceneFile() override { mWorld->record(name + L" openSceneFile"); }
    void exportPagedLod(const wchar_t*, int) override { mWorld->record(name + L" exportPagedLod"); }
    void checkSelectionInterference() override { mWorld->record(name + L" checkSelectionInterference"); }

    // Writes the picture described at FakeGraphicsWorld::writeCaptures;
    // whether the file was written.
    bool writeFakeBitmap(const std::filesystem::path& file) {
        const int w = offscreenWidth, h = offscreenHeight;
        const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
        const uint32_t dataSize = stride * static_cast<uint32_t>(h);
        std::string bytes;
        auto put = [&bytes](uint32_t value, int count) {
            for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        bytes += "BM";
        put(54 + dataSize, 4), put(0, 4), put(54, 4);
        put(40, 4), put(static_cast<uint32_t>(w), 4), put(static_cast<uint32_t>(h), 4), put(1, 2), put(24, 2);
        put(0, 4), put(dataSize, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
        const int number = mWorld->capturesWritten++;
        for (int stored = 0; stored < h; ++stored) {
            const int fromTop = h - 1 - stored;
            std::string row(stride, '\0');
            for (int x = 0; x < w; ++x) {
                row[static_cast<size_t>(x) * 3] = static_cast<char>(fromTop & 0xFF);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((fromTop >> 8) & 0xFF);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(number & 0xFF);
            }
            bytes += row;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

    FakeGraphicsWorld* mWorld;
    std::wstring name;
    int offscreenWidth = 1024, offscreenHeight = 768;
    RkGePoint centre, eyePoint, targetPoint;
    RkGeVector up;
    double value1 = 0.25, value2 = 0.75;
    int setViews = 0;
};

class FakeDevice : public RkGsDevice {
public:
    FakeDevice(FakeGraphicsWorld* world, bool offscreen)
        : mWorld(world), mOffscreen(offscreen),
          name((offscreen ? L"offscreen" : L"device") + std::to_wstring(world->nextNumber++)) {}
    int update() override {
        mWorld->drawing = true;
        if (int delay = mWorld->updateDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (!mOffscreen && mWorld->frameHandler) mWorld->frameHandler();
        mWorld->drawing = false;
        if (!mOffscreen) ++mWorld->updates;
        mWorld->record(name + L" update");
        return 0;
    }
    bool addView(RkGsView* view) override {
        for (RkGsView* v : views)
            if (v == view) return false;
        if (!view) return false;
        views.push_back(view);
        mWorld->record(name + L" addView " + static_cast<FakeView*>(view)->name);
        return true;
    }
    bool eraseView(RkGsView* view) override {
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i] == view) {
                views.erase(views.begin() + static_cast<long>(i));
                mWorld->record(name + L" eraseView " + static_cast<FakeView*>(view)->name);
                return true;
            }
        return false;
    }
    RkGsView* viewAt(int) override { return views.empty() ? nullptr : views.front(); }
    // As a view whose rendering thread it ends does, the stop handles the
    // window messages that waited (one may close the document and delete
    // this device: nothing of it is touched after).
    int stopRendering() override {
        mWorld->record(name + L" stopRendering");
        platform::pumpMessages();
        return 0;
    }
    int resumeRendering() override {
        mWorld->record(name + L" resumeRendering");
        return 0;
    }

    FakeGraphicsWorld* mWorld;
    bool mOffscreen;
    std::wstring name;
    std::vector<RkGsView*> views;
};

class FakeModel : public RkGsModel {
public:
    FakeModel(FakeGraphicsWorld* world) : mWorld(world), name(L"model" + std::to_wstring(world->nextNumber++)) {}
    bool addSceneGraphRoot(RkGiDrawable*) override { return false; }
    bool eraseSceneGraphRoot() override { return true; }
    bool eraseSceneGraphRoot(RkGiDrawable*) override { return true; }
    bool add(RkGiDrawable* drawable) override {
        giveNode(drawable);
        mWorld->record(name + L" add " + fakeDrawableName(drawable));
        return true;
    }
    bool modi(RkGiDrawable* drawable) override {
        mWorld->record(name + L" modi " + fakeDrawableName(drawable));
        return true;
    }
    bool erase(RkGiDrawable* drawable) override {
        mWorld->record(name + L" erase " + fakeDrawableName(drawable));
        return true;
    }
    // Gives the drawable a scene node when it has none.
    bool onadd(RkGiDrawable* drawable) override {
        giveNode(drawable);
        keepSets(drawable);
        mWorld->record(name + L" onadd " + fakeDrawableName(drawable));
        return true;
    }
    bool DealEntArrRelation(KtArray<RkDbObject*>& objects) override {
        std::wstring call = name + L" objects";
        for (int32_t i = 0; i < objects.length(); ++i) {
            call += L" " + fakeDrawableName(objects[i]);
            keepSets(objects[i]);
        }
        objects.removeAll();
        mWorld->record(call);
        return true;
    }
    bool DealEntArrRelation(KtArray<RkDbEntity*>& entities) override {
        std::wstring call = name + L" entities";
        for (int32_t i = 0; i < entities.length(); ++i) {
            call += L" " + fakeDrawableName(entities[i]);
            keepSets(entities[i]);
        }
        entities.removeAll();
        mWorld->record(call);
        return true;
    }
    bool changeContextByGsModel(RkGsModel*) override { return true; }
    RkGiWorldDraw* GiWorldDraw() override { return nullptr; }
    bool StartingMySelf() override {
        mWorld->record(name + L" starting");
        return true;
    }
    bool EndingMySelf() override {
        mWorld->record(name + L" ending");
        return true;
    }
    void* DealSingleEntRelation(RkDbEntity*) override { return nullptr; }
    bool createGsNode(RkGiDrawable* drawable) override {
        giveNode(drawable);
        return true;
    }

    FakeGraphicsWorld* mWorld;
    std::wstring name;

private:
    void keepSets(RkGiDrawable* drawable) {
        const RkDbEntity* entity = RkDbEntity::cast(drawable);
        if (!mWorld->keepDocumentSets || !entity) return;
        HvRxIdSet* selection = GetCurrentSelectionSet();
        HvRxIdSet* unselection = GetCurrentUnSelectionSet();
        HvRxIdSet* hidden = GetCurrentHideSet();
        HvRxIdSet* shown = GetCurrentUnHideSet();
        if (!selection || !unselection || !hidden || !shown) return;
        const DbObjectId& id = entity->objectId();
        for (HvRxIdSet* set : {selection, unselection, hidden, shown}) set->erase(id);
        if (entity->isErase()) return;
        (entity->isHighlight() ? selection : unselection)->emplace(id, entity->database());
        (entity->visibility() == KtDb::kInvisible ? hidden : shown)->emplace(id, entity->database());
    }

    void giveNode(RkGiDrawable* drawable) {
        if (drawable && !drawable->gsNode()) drawable->setGsNode(new FakeNode(mWorld, fakeDrawableName(drawable)));
    }
};

class FakeStatusControl : public CStatusControl {
public:
    explicit FakeStatusControl(FakeGraphicsWorld* world) : mWorld(world) {}
    bool renderContinuously() override { return mWorld->renderContinuously; }

private:
    FakeGraphicsWorld* mWorld;
};

class FakeUtils : public RkGsUtils {
public:
    explicit FakeUtils(FakeGraphicsWorld* world) : mWorld(world), mControl(world) {}
    RkGiImageOperate* GetImageOperate() override { return mWorld->imageOperate.load(); }
    CStatusControl* GetStatusHandlesControl() override { return mWorld->hasStatusControl ? &mControl : nullptr; }
    int GetFileVersion() override { return mVersion; }
    void SetFileVersion(int version) override { mVersion = version; }

private:
    FakeGraphicsWorld* mWorld;
    FakeStatusControl mControl;
    int mVersion = 0;
};
