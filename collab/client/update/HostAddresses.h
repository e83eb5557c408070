#pragma once

#include <functional>
#include <string>
#include <vector>

// The local machine's IPv4 addresses, which the update lookup matches against
// the allow and deny lists of packages and reports in its update log.
namespace updatelookup {

// Lists the addresses as dotted texts, in interface order.
using HostAddressLister = std::function<std::vector<std::string>()>;

// Replaces the lister (tests inject fixed lists); an empty function restores
// the system's, which lists the IPv4 addresses of the interfaces that are up,
// loopback left out.
void SetHostAddressLister(HostAddressLister lister);

// The addresses from the lister in force.
std::vector<std::string> ListHostAddresses();

}  // namespace updatelookup
