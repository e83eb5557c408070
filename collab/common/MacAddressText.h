#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One network adapter as the machine-address text sees it: whether its status
// (its hardware address) could be read, and the address.
struct NetAdapterStatus {
    std::string name;
    bool bStatusRead = false;
    std::array<unsigned char, 6> address{};
};

// Lists the machine's adapters in enumeration order; nullopt when the
// enumeration itself fails.
using NetAdapterLister = std::function<std::optional<std::vector<NetAdapterStatus>>()>;

// Replaces the adapter lister (tests inject fixed lists); an empty function
// restores the system's lister, which lists the non-loopback interfaces with
// a 6-byte hardware address in interface-index order.
void SetNetAdapterLister(NetAdapterLister lister);

// Twelve lower-case hexadecimal digits of the address of the last adapter in
// the enumeration whose status could be read, or an empty string when none
// could or the enumeration failed.
std::string GetMacAddressText();
