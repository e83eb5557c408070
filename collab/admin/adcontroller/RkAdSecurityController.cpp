// The directory controller library that the domain import of the users
// page loads by its file name: it exports ListADUser, which lists a domain's
// user accounts from the domain's LDAP directory (see DirectoryAccounts.h
// for where the directory is found and how the listing binds). The other
// operations of a directory controller are not exported; their binding
// answers 0 for them.

#include "collab/admin/adcontroller/DirectoryAccounts.h"

#include "platform/os/CredentialStore.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define RK_AD_CONTROLLER_API extern "C" __attribute__((visibility("default")))

namespace {

// The listing made by a call without a buffer, kept for the call with the
// buffer that follows it, so that both see the same accounts.
struct PendingListing {
    std::string domain;
    std::string filter;
    std::string text;
    bool held = false;
};

std::mutex g_pendingLock;
PendingListing g_pending;

// The number of accounts (lines) of a listing.
int32_t LineCount(const std::string& text) {
    if (text.empty()) return 0;
    return static_cast<int32_t>(std::min<std::ptrdiff_t>(std::count(text.begin(), text.end(), '\n') + 1, INT32_MAX));
}

// Lists the accounts of `domain` (GBK) matching `filter` (GBK) into `text`:
// the number of accounts listed, or a negative error code.
int32_t MakeListing(const std::string& domain, const std::string& filter, std::string& text) {
    const std::string domainUtf8 = platform::gbkToUtf8(domain);
    if (domainUtf8.empty()) return adcontroller::kInvalidArgument;
    const adcontroller::DirectorySettings settings = adcontroller::SettingsForDomain(domainUtf8);
    std::string password;
    if (!settings.bindDn.empty())
        password = platform::credentials::findSecret(settings.PasswordEntry()).value_or(std::string());
    std::vector<adcontroller::DirectoryAccount> accounts;
    const int32_t result =
        adcontroller::ListDirectoryAccounts(settings, password, platform::gbkToUtf8(filter), accounts);
    platform::wipeText(password);
    if (result < 0) return result;
    text = adcontroller::ListingText(accounts);
    return LineCount(text);
}

// The longest run of whole lines of `text` within `capacity` bytes.
std::size_t WholeLinesWithin(const std::string& text, std::size_t capacity) {
    if (text.size() <= capacity) return text.size();
    const std::size_t lineEnd = text.rfind('\n', capacity);
    return lineEnd == std::string::npos ? 0 : lineEnd;
}

}  // namespace

// Lists the user accounts of `domain` whose login name matches `filter`
// ("*": all), both GBK texts. Without a buffer, stores in *length the number
// of characters the listing needs and keeps the listing for the next call;
// with a buffer of *length characters plus a terminator, writes the listing
// (whole lines only, as many as fit) and its terminator and stores in
// *length the characters written. The listing is one account a line, the
// login name, a comma and the display name. Answers the number of accounts,
// or a negative error code.
RK_AD_CONTROLLER_API int ListADUser(const char* domain, const char* filter, char* buffer, int* length) {
    if (domain == nullptr || length == nullptr) return adcontroller::kInvalidArgument;
    const std::string domainText(domain);
    const std::string filterText(filter ? filter : "*");

    std::string listing;
    int32_t result = 0;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        if (buffer != nullptr && g_pending.held && g_pending.domain == domainText && g_pending.filter == filterText) {
            listing.swap(g_pending.text);
            result = LineCount(listing);
            g_pending = PendingListing{};
        } else {
            g_pending = PendingListing{};
            result = MakeListing(domainText, filterText, listing);
            if (result < 0) return result;
            if (buffer == nullptr) g_pending = PendingListing{domainText, filterText, listing, true};
        }
    }
    if (buffer == nullptr) {
        *length = static_cast<int>(std::min<std::size_t>(listing.size(), INT32_MAX));
        return result;
    }
    const std::size_t capacity = *length > 0 ? static_cast<std::size_t>(*length) : 0;
    const std::size_t written = WholeLinesWithin(listing, capacity);
    std::memcpy(buffer, listing.data(), written);
    buffer[written] = '\0';
    *length = static_cast<int>(written);
    return result;
}
