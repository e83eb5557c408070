#include "net/call/ComponentModules.h"

#include "net/call/BqsServer.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <string>

namespace linkrelay {

namespace {

// Loads `fileName` from the program's folder and makes a component with its
// factory `factoryName`; null when the module, the factory or the component
// cannot be had.
template <typename Component>
std::shared_ptr<Component> MakeFromModule(const std::string& fileName, const char* factoryName) {
    if (fileName.empty()) return nullptr;
    std::shared_ptr<platform::DynamicLibrary> module =
        platform::DynamicLibrary::openFromFolder(platform::programFolder(), fileName);
    if (!module) return nullptr;
    using Factory = Component* (*)();
    Factory factory = module->function<Factory>(factoryName);
    if (factory == nullptr) return nullptr;
    Component* made = nullptr;
    try {
        made = factory();
    } catch (...) {
        made = nullptr;
    }
    if (made == nullptr) return nullptr;
    // The deleter holds the module, so it is unloaded only after the component.
    return std::shared_ptr<Component>(made, [module](Component* component) { delete component; });
}

std::string CloudStorageModuleName() {
    std::optional<std::wstring> name =
        platform::SettingsStore::user().getString(L"Linkrelay\\Components", L"CloudStorage");
    return name ? platform::wideToUtf8(*name) : std::string();
}

NetCallComponents ModuleComponents() {
    NetCallComponents c;
    c.createFtp = [] {
        return MakeFromModule<IFtpComponent>(std::string("ViVuDev") + platform::kModuleSuffix, kFtpComponentFactoryName);
    };
    c.createCloudStorage = [] {
        return MakeFromModule<ICloudStorage>(CloudStorageModuleName(), kCloudStorageFactoryName);
    };
    return c;
}

}  // namespace

NetCallComponents& Components() {
    static NetCallComponents components = ModuleComponents();
    return components;
}

void ResetComponents() { Components() = ModuleComponents(); }

std::string ComponentText(const std::string& gbk) { return platform::gbkToUtf8(gbk); }

void ReportToServerLog(const std::string& text) { CBqsServer::SendSvrLogInfo(3, text); }

}  // namespace linkrelay
