/*
 * Reads the server list of the login settings from an ini section. ReadServerList checks the file,
 * loads the section into a map with lower-cased keys, collects the entry numbers found there and
 * appends one record for each complete address and port pair. Each check that answers -1 comes
 * before the first append, so a failure leaves the caller's list unchanged.
 */
#include "collab/common/SelectServerInfo.h"

#include "platform/os/DecimalText.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kSection = "SelectServerInfo";
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
constexpr std::size_t kMaxValueBytes = 1023;
constexpr std::size_t kMaxFieldBytes = 99;

std::string_view Unquote(std::string_view value) {
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The section's values by lower-cased key name; the first of a name wins, as
// the profile reader answers it.
std::map<std::string, std::string> ReadSection(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    for (const std::string& line : platform::iniGetSection(kSection, path)) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value(Unquote(std::string_view(line).substr(eq + 1)));
        values.emplace(platform::lowerAsciiGbk(std::string_view(line).substr(0, eq)),
                       platform::cutGbk(value, kMaxValueBytes));
    }
    return values;
}

// The entry number n of a key "ip<n>" written as "%d" would write it; 0 otherwise.
long long EntryNumber(const std::string& key) {
    // At most 12 characters leave ten digits, so n cannot overflow. A leading zero is refused:
    // "ip7" gives 7, but "ip07" gives 0.
    if (key.size() < 3 || key.size() > 12 || key.compare(0, 2, "ip") != 0 || key[2] == '0') return 0;
    long long n = 0;
    for (std::size_t i = 2; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return 0;
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

void CopyField(char (&field)[100], const std::string& text) {
    // The limit of 99 leaves the last byte of the field for the terminator.
    std::size_t length = platform::gbkCutLength(text, kMaxFieldBytes);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

}  // namespace

int ReadServerList(std::vector<S_SelectServerInfo>& list, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return -1;

    const std::map<std::string, std::string> values = ReadSection(path);
    auto count = values.find("count");
    if (count == values.end() || count->second.empty()) return -1;
    // A count of zero or less is no failure: no number passes the range test below, and the answer
    // is 0.
    const long long last = platform::readDecimalInt(count->second);

    // Only numbers that have an address key can give an entry, so the walk
    // from 1 to count visits just those, in ascending order.
    std::vector<long long> numbers;
    for (const auto& [key, value] : values) {
        long long n = EntryNumber(key);
        if (n >= 1 && n <= last) numbers.push_back(n);
    }
    // The map orders its keys as text, with "ip10" before "ip2", so the numbers need a sort of
    // their own.
    std::sort(numbers.begin(), numbers.end());
    for (long long n : numbers) {
        // The key is sure to exist, because EntryNumber accepts only the spelling that to_string
        // produces.
        const std::string& address = values.at("ip" + std::to_string(n));
        auto port = values.find("port" + std::to_string(n));
        // A skipped entry leaves no gap: with count 3 and no "port2", servers 1 and 3 become
        // neighbours in the list.
        if (address.empty() || port == values.end() || port->second.empty()) continue;
        S_SelectServerInfo info{};
        CopyField(info.szAddress, address);
        CopyField(info.szPort, port->second);
        list.push_back(info);
    }
    return 0;
}
