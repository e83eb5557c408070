#pragma once

#include "net/call/CloudStorageComponent.h"
#include "net/call/FtpComponent.h"
#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where CBqsFtp and CBqsCloudStorage get their outside components. By
// default each is made by a plug-in module loaded by its full path from the
// program's folder (nothing is registered, nothing is searched for): the FTP
// component by "ViVuDev", the cloud-storage component by the module the
// user's settings name. A test may put factories of its own in their place;
// replace them only while no wrapper object exists.
namespace linkrelay {

// A component shares ownership of its module: the module stays loaded until
// the component is gone.
struct NetCallComponents {
    std::function<std::shared_ptr<IFtpComponent>()> createFtp;
    std::function<std::shared_ptr<ICloudStorage>()> createCloudStorage;
};

// The factories in use.
LINKRELAY_API NetCallComponents& Components();

// Puts the module loaders back.
LINKRELAY_API void ResetComponents();

// The results of the wrappers for a component that cannot be had, and for a
// component call that failed (a negative status, or an exception, which
// never passes the wrapper).
inline constexpr int32_t kNoComponent = -100;
inline constexpr int32_t kComponentFailed = static_cast<int32_t>(0x80004005u);

// Runs `call` on the component: its status, kNoComponent without a
// component, kComponentFailed when it throws.
template <typename Component, typename Call>
int32_t CallComponent(Component* component, Call&& call) {
    if (component == nullptr) return kNoComponent;
    try {
        return call(*component);
    } catch (...) {
        return kComponentFailed;
    }
}

// Runs `call` (component, out value) on the component: the out value when
// the call was carried out, else the failed status or kNoComponent.
template <typename Component, typename Call>
int32_t CallForResult(Component* component, Call&& call) {
    int32_t result = 0;
    const int32_t status = CallComponent(component, [&](Component& c) { return call(c, &result); });
    return status < 0 ? status : result;
}

// A GBK text as the components take it (UTF-8).
std::string ComponentText(const std::string& gbk);

// Sends a failure report of a wrapper to the server log (kind 3); its
// result is not looked at.
void ReportToServerLog(const std::string& text);

}  // namespace linkrelay
