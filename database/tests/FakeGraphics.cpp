// The recording fake graphics library: the three entry points the database
// library looks up, and the world the tests read.
#include "FakeGraphics.h"

#define API extern "C" __attribute__((visibility("default")))

namespace {

// The objects made here keep a pointer to this one static world, so what they recorded can still
// be read after the factory has deleted them.
FakeGraphicsWorld gWorld;
char gViewClass;

class FakeFactory : public RkGsClassFactory {
public:
    RkGsModel* createModel(void*, void*, void*, void*) override {
        // The constructor takes the number in the name from a counter shared by all kinds, so a
        // first model and a view made after it are model1 and view2.
        auto* model = new FakeModel(&gWorld);
        gWorld.record(L"createModel " + model->name);
        return model;
    }
    int deleteModel(RkGsModel* model) override {
        if (!model) return 0;
        // The name is logged before the delete, since it lives in the model. The cast holds for
        // models made by createModel.
        gWorld.record(L"deleteModel " + static_cast<FakeModel*>(model)->name);
        delete model;
        return 0;
    }
    RkGsView* createView(void*, void*) override {
        auto* view = new FakeView(&gWorld);
        gWorld.record(L"createView " + view->name);
        return view;
    }
    int deleteView(RkGsView* view) override {
        if (!view) return 0;
        gWorld.record(L"deleteView " + static_cast<FakeView*>(view)->name);
        delete view;
        return 0;
    }
    RkGsDevice* createDevice(void*, int) override {
        // False makes a window device, whose updates are counted and run the frame handler; an
        // off-screen device does neither.
        auto* device = new FakeDevice(&gWorld, false);
        gWorld.record(L"createDevice " + device->name);
        return device;
    }
    RkGsDevice* createOffscreenDevice() override {
        auto* device = new FakeDevice(&gWorld, true);
        gWorld.record(L"createOffscreenDevice " + device->name);
        return device;
    }
    int deleteDevice(RkGsDevice* device) override {
        if (!device) return 0;
        gWorld.record(L"deleteDevice " + static_cast<FakeDevice*>(device)->name);
        delete device;
        return 0;
    }
    // Utilities have no name, and neither making nor deleting them is recorded.
    RkGsUtils* createUtils() override { return new FakeUtils(&gWorld); }
    int deleteUtils(RkGsUtils* utils) override {
        delete utils;
        return 0;
    }
};

}  // namespace

API FakeGraphicsWorld* fakeGraphicsWorld() { return &gWorld; }

API RkGsClassFactory* CreateClassFactory() { return new FakeFactory(); }

API void DeleteClassFactory(RkGsClassFactory* factory) { delete factory; }

API void* GetRunClassView() { return &gViewClass; }
