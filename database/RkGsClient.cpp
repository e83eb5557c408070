#include "database/RkGsClient.h"

#include "database/HvApDocImpManager.h"
#include "database/KtString.h"
#include "database/RkDynamicLinker.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/TextCodec.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr size_t kPathLimit = 511;

}  // namespace

void RkGsSysInfo::setPath(const wchar_t* path) {
    mPath = path ? path : L"";
    if (mPath.size() > kPathLimit) mPath.resize(kPathLimit);
}

RkGsClient::RkGsClient() : mLinker(new RkDynamicLinker()) {}

RkGsClient::~RkGsClient() {
    delete mDocManager;
    delete mLinker;
    for (int32_t i = 0; i < mLibraries.length(); ++i) delete mLibraries[i];
}

std::wstring RkGsClient::graphicsLibraryFileName() {
    return L"Vistacore" + platform::utf8ToWide(platform::kModuleSuffix);
}

void RkGsClient::load(const wchar_t* folder) {
    KtString libraryPath;
    libraryPath.Format(L"%s%s", folder ? folder : L"", graphicsLibraryFileName().c_str());
    KtString listPath;
    listPath.Format(L"%s%s", libraryPath.c_str(), L".dlcfg");
    if (static_cast<size_t>(listPath.GetLength()) <= kPathLimit) mLinker->loadModuleList(listPath.c_str());
    if (!loadGraphicsLibrary(libraryPath.c_str())) {
        std::wstring line = std::wstring(libraryPath.c_str()) + L"****************************加载失败！\n";
        std::fputs(platform::wideToUtf8(line).c_str(), stderr);
    }
    if (!mDocManager) mDocManager = new HvApDocImpManager();
}

void RkGsClient::releaseDocumentManager() {
    HvApDocImpManager* manager = mDocManager;
    mDocManager = nullptr;
    delete manager;
}

void RkGsClient::setGsAppSystemID(void* app) {
    if (mDocManager) mDocManager->setGsAppSystemID(app);
}

bool RkGsClient::loadGraphicsLibrary(const std::wstring& path) {
    // A path longer than the record's field is not loaded.
    if (path.size() > kPathLimit) return false;
    void* handle = platform::openLibraryHandle(std::filesystem::path(platform::wideToUtf8(path)));
    if (!handle) return false;
    auto create = reinterpret_cast<RkGsCreateClassFactoryFunc>(platform::librarySymbol(handle, "CreateClassFactory"));
    auto destroy = reinterpret_cast<RkGsDeleteClassFactoryFunc>(platform::librarySymbol(handle, "DeleteClassFactory"));
    auto view = reinterpret_cast<RkGsGetRunClassViewFunc>(platform::librarySymbol(handle, "GetRunClassView"));
    if (!create || !destroy || !view) {
        platform::closeLibraryHandle(handle);
        return false;
    }
    auto* record = new RkGsSysInfo();
    record->setHandle(handle);
    record->setPath(path.c_str());
    record->setCreateClassFactory(create);
    record->setDeleteClassFactory(destroy);
    record->setGetRunClassView(view);
    mLibraries.append(record);
    return true;
}

void RkGsClient::unload() {
    for (int32_t i = 0; i < mLibraries.length(); ++i) {
        if (mLibraries[i]->handle()) platform::closeLibraryHandle(mLibraries[i]->handle());
        mLibraries[i]->setHandle(nullptr);
    }
    mLinker->unloadAll(true);
    for (int32_t i = 0; i < mLibraries.length(); ++i) delete mLibraries[i];
    mLibraries.removeAll();
}

RkGsSysInfo* RkGsClient::firstGraphicsLibrary() const { return mLibraries.length() > 0 ? mLibraries[0] : nullptr; }
