// A directory controller for the tests of the domain import, built three
// ways: one that lists accounts, one whose listing fails with an error
// code, and one without ListADUser (a controller of another version).

#include <algorithm>
#include <cstring>
#include <string>

#define TEST_AD_CONTROLLER_API extern "C" __attribute__((visibility("default")))

namespace {

std::string g_lastListing;

#if !defined(TEST_AD_CONTROLLER_WITHOUT_LIST) && !defined(TEST_AD_CONTROLLER_FAILING)
// The accounts of a domain: "grow" reports, once read, more characters than
// it was given room for; "many" has an account whose login name is long.
std::string ListingOf(const std::string& domain) {
    if (domain == "many") return "alice,Alice Li\n" + std::string(60, 'x') + ",Long\n";
    return "alice,Alice Li\nbob\n\ncarol,Carol\n";
}
#endif

}  // namespace

// The last listing asked for, as "domain|filter".
TEST_AD_CONTROLLER_API const char* TestAdController_LastListing() { return g_lastListing.c_str(); }

// Copies "user:<argument>" into the buffer: the binding hands the arguments on.
TEST_AD_CONTROLLER_API int GetCurUserInfo(const char* name, char* buffer) {
    std::strcpy(buffer, ("user:" + std::string(name)).c_str());
    return 7;
}

#ifndef TEST_AD_CONTROLLER_WITHOUT_LIST
TEST_AD_CONTROLLER_API int ListADUser(const char* domain, const char* filter, char* buffer, int* length) {
    g_lastListing = std::string(domain) + "|" + filter;
#ifdef TEST_AD_CONTROLLER_FAILING
    (void)buffer;
    (void)length;
    return static_cast<int>(0x8007054Bu);  // the domain does not exist
#else
    const std::string listing = ListingOf(domain);
    if (buffer == nullptr) {
        *length = int(listing.size());
        return 0;
    }
    const std::size_t room = std::size_t(*length);
    const std::size_t written = std::min(room, listing.size());
    std::memcpy(buffer, listing.data(), written);
    buffer[written] = '\0';
    *length = domain == std::string("grow") ? int(written) + 1000 : int(written);
    return 1;
#endif
}
#endif
