#include "collab/client/LogonAccount.h"

#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace teamlogin {

namespace {

constexpr wchar_t kVolatileEnvironment[] = L"Volatile Environment";

std::optional<std::wstring> VolatileValue(const wchar_t* name) {
    std::optional<std::wstring> value = platform::SettingsStore::user().getString(kVolatileEnvironment, name);
    if (value && value->empty()) value.reset();
    return value;
}

std::string ProcessUserName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return platform::utf8ToGbk(found->pw_name);
    return std::to_string(::geteuid());
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    std::string host = platform::utf8ToGbk(name);
    return host.substr(0, host.find('.'));
}

}  // namespace

bool HasLogonDomain() { return VolatileValue(L"USERDNSDOMAIN").has_value(); }

std::string LogonAccountName() {
    const std::optional<std::wstring> domain = VolatileValue(L"USERDOMAIN");
    return (domain ? platform::wideToGbk(*domain) : HostName()) + "\\" + ProcessUserName();
}

}  // namespace teamlogin
