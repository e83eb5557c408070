/*
 * Lists the machine's IPv4 addresses through a process-wide replaceable function or, when none is
 * set, from the system's interface list.
 */
#include "collab/client/update/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

namespace updatelookup {

namespace {

std::mutex& ListerMutex() {
    static std::mutex mutex;
    return mutex;
}

HostAddressLister& InjectedLister() {
    static HostAddressLister lister;
    return lister;
}

std::vector<std::string> ListSystemAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    // A failure looks the same to the caller as a machine without addresses: an empty list.
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace

void SetHostAddressLister(HostAddressLister lister) {
    std::lock_guard<std::mutex> lock(ListerMutex());
    InjectedLister() = std::move(lister);
}

std::vector<std::string> ListHostAddresses() {
    HostAddressLister lister;
    {
        std::lock_guard<std::mutex> lock(ListerMutex());
        // The function is copied under the lock and called after it is released, so a slow lister
        // blocks nobody and may itself call SetHostAddressLister.
        lister = InjectedLister();
    }
    return lister ? lister() : ListSystemAddresses();
}

}  // namespace updatelookup
