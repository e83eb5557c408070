// A fake graphics library for the start-up tests. It reports its loading and
// every call of its class factory; the factory hands out marker addresses
// that no one dereferences. With FAKE_WITHOUT_VIEW_CLASS it lacks
// GetRunClassView.
#include "StartupTestLog.h"

#include "database/RkGsClassFactory.h"

#include <dlfcn.h>
#include <string>

#define API extern "C" __attribute__((visibility("default")))

namespace {

void report(int event, const wchar_t* text = nullptr) {
    // The recorder is looked up by name among the symbols the process has loaded, afresh for each
    // report. Where nothing defines it, the report is dropped and the library still works.
    auto record = reinterpret_cast<StartupTestRecord>(dlsym(RTLD_DEFAULT, STARTUP_TEST_RECORD_NAME));
    if (record) record(L"vistacore", event, text);
}

// The static object's constructor runs when the library is loaded and its destructor when it is
// unloaded, which gives events 0 and 3 without a call from outside.
struct LoadMarker {
    LoadMarker() { report(0); }
    ~LoadMarker() { report(3); }
} gLoadMarker;

// Distinct addresses standing for the objects made.
char gMarkers[16];

template <typename T>
T* marker(int index) {
    // The index must lie from 0 to 15. The result is an address inside the char array, not a real
    // T.
    return reinterpret_cast<T*>(&gMarkers[index]);
}

// Turns a marker back into its index: the address of gMarkers[3] with "createView" gives
// "createView 3". The object must point into gMarkers.
std::wstring named(const wchar_t* call, const void* object) {
    return std::wstring(call) + L" " + std::to_wstring(static_cast<const char*>(object) - gMarkers);
}

class RecordingFactory : public RkGsClassFactory {
public:
    RkGsModel* createModel(void*, void*, void*, void*) override { return made<RkGsModel>(L"createModel"); }
    int deleteModel(RkGsModel* model) override { return gone(L"deleteModel", model); }
    RkGsView* createView(void*, void*) override { return made<RkGsView>(L"createView"); }
    int deleteView(RkGsView* view) override { return gone(L"deleteView", view); }
    RkGsDevice* createDevice(void*, int) override { return made<RkGsDevice>(L"createDevice"); }
    RkGsDevice* createOffscreenDevice() override { return made<RkGsDevice>(L"createOffscreenDevice"); }
    int deleteDevice(RkGsDevice* device) override { return gone(L"deleteDevice", device); }
    RkGsUtils* createUtils() override { return made<RkGsUtils>(L"createUtils"); }
    int deleteUtils(RkGsUtils* utils) override { return gone(L"deleteUtils", utils); }

private:
    template <typename T>
    T* made(const wchar_t* call) {
        // The index wraps after 16 objects, so the seventeenth gets the address of the first
        // again.
        T* object = marker<T>(mNext++ % 16);
        report(20, named(call, object).c_str());
        return object;
    }
    int gone(const wchar_t* call, const void* object) {
        // Nothing is freed, as the markers are static; the deletion is only reported.
        report(20, named(call, object).c_str());
        return 0;
    }
    int mNext = 0;
};

}  // namespace

API RkGsClassFactory* CreateClassFactory() {
    report(20, L"CreateClassFactory");
    return new RecordingFactory();
}

API void DeleteClassFactory(RkGsClassFactory* factory) {
    report(20, L"DeleteClassFactory");
    delete factory;
}

#ifndef FAKE_WITHOUT_VIEW_CLASS
// The last marker stands for the view class; the factory reaches the same address with its
// sixteenth object.
API void* GetRunClassView() { return &gMarkers[15]; }
#endif
