#pragma once

#include <filesystem>
#include <vector>

// One server that the login dialog offers (400 bytes, four NUL-terminated
// texts of 100 bytes). A new record is all zero: S_SelectServerInfo info{}.
struct S_SelectServerInfo {
    char szAddress[100];  // host name or IP address, at most 99 bytes
    char szPort[100];     // port number as decimal text, at most 99 bytes
    char szText3[100];    // always empty
    char szText4[100];    // always empty
};
static_assert(sizeof(S_SelectServerInfo) == 400, "a server entry is 400 bytes");

// Appends the servers listed in section "SelectServerInfo" of the login
// settings file at `path` ("count", then "ip<n>" and "port<n>" for n from 1 to
// count, in that order; an entry missing either is skipped; texts cut to 99
// bytes). Answers -1, leaving the list as it is, when the file does not exist,
// is larger than 1 MiB, or has no or an empty "count"; 0 otherwise.
int ReadServerList(std::vector<S_SelectServerInfo>& list, const std::filesystem::path& path);
