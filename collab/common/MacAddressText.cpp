/*
 * Turns the hardware address of one network adapter into text. GetMacAddressText takes its
 * adapters from an injected lister if one is set, else from getifaddrs, and formats the last one
 * marked as read. The injected lister is shared by all threads, so it is set and copied only under
 * the mutex.
 */
#include "collab/common/MacAddressText.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex& ListerMutex() {
    static std::mutex mutex;
    return mutex;
}

NetAdapterLister& InjectedLister() {
    static NetAdapterLister lister;
    return lister;
}

// The interfaces that carry a hardware address, loopback left out, by index.
std::optional<std::vector<NetAdapterStatus>> ListSystemAdapters() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::vector<std::pair<int, NetAdapterStatus>> found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries without an address have a null ifa_addr. Only AF_PACKET entries carry the
        // link-layer address; an interface's IP entries are passed over here.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetAdapterStatus adapter;
        adapter.name = entry->ifa_name ? entry->ifa_name : "";
        // An adapter with a hardware address of another length stays in the list unread, so
        // GetMacAddressText skips it.
        adapter.bStatusRead = link->sll_halen == 6;
        if (adapter.bStatusRead) std::memcpy(adapter.address.data(), link->sll_addr, 6);
        found.emplace_back(link->sll_ifindex, adapter);
    }
    freeifaddrs(list);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NetAdapterStatus> adapters;
    for (auto& item : found) adapters.push_back(std::move(item.second));
    return adapters;
}

}  // namespace

void SetNetAdapterLister(NetAdapterLister lister) {
    std::lock_guard<std::mutex> lock(ListerMutex());
    InjectedLister() = std::move(lister);
}

std::string GetMacAddressText() {
    NetAdapterLister lister;
    {
        // The lock covers only the copy, so a lister that itself calls SetNetAdapterLister does
        // not deadlock.
        std::lock_guard<std::mutex> lock(ListerMutex());
        lister = InjectedLister();
    }
    auto adapters = lister ? lister() : ListSystemAdapters();
    if (!adapters) return {};
    std::string text;
    for (const NetAdapterStatus& adapter : *adapters) {
        if (!adapter.bStatusRead) continue;
        const auto& a = adapter.address;
        char digits[13];
        std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
        // Each readable adapter overwrites the text, so the last one wins.
        text = digits;
    }
    return text;
}
