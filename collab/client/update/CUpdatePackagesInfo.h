#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CBqsDbRes;

// One package of the download list.
struct UpdatePackageEntry {
    int32_t Type = 0;          // 1 a full package, 0 a patch
    int32_t IsMustUpdate = 0;  // non-zero: the update is mandatory
    std::string Version;
    std::string PackageName;   // a bare file name
    std::string UpdateInstruction;
};

// The update state of one client: which client package and package product
// type the running program is (from "InstallPackInfo.xml"), its per-client
// file "UpdatePackagesInfo_<client>.xml" (the download list for the outside
// update program and the installations that program recorded), the packages
// the server lookup selected, and the lookup itself. Both files live in the
// folder of the user-client library and hold GBK text; the per-client file is
// read once at construction and written whole by FlushUpdateLog and
// WriteDownloadList. Built on the update check's stack.
class CUpdatePackagesInfo {
public:
    // Empty state; no file is read.
    CUpdatePackagesInfo();
    // The state of the client that the update check was started for with
    // `functionNumber`: its identity, and its per-client file (a new document
    // in memory when the file is missing or malformed; nothing is saved).
    explicit CUpdatePackagesInfo(int32_t functionNumber);

    // Settles the client name and the package product type from the client
    // description file and answers the product type (2, client "Velmora_x64",
    // without a readable file).
    int32_t LoadClientIdentity();

    // Writes the package list as the download list of the per-client file and
    // saves the file. 1 (a failed save keeps the old file and is logged).
    int WriteDownloadList();

    // 1 when any package of the list is mandatory, else 0.
    int HasMustUpdate() const;

    // Every string followed by `separator`, then the characters of the
    // separator trimmed from the right ("a,b" from {"a","b,"} and ",").
    static std::string JoinTexts(const std::vector<std::string>& strings, const std::string& separator);

    // ---- Server lookup and update log ------------------------------------

    // Selects the packages newer than `currentVersion` that this machine may
    // install (one full package and the patches after it) and writes them as
    // the download list: 1; 0 when the server has packages but none applies;
    // -1 when its package table is empty or cannot be read.
    int FindNewPackages(const std::string& currentVersion);

    // Reports every installation the update program recorded to the server's
    // update log, removes those the server took, and saves the file.
    void FlushUpdateLog();

    // Steps of the selection over a result of the package query: the last
    // applicable full package (its sequence, -1 when none) and the applicable
    // patches after it.
    float SelectFullPackage(CBqsDbRes& rows, const std::string& currentVersion);
    void CollectPatches(CBqsDbRes& rows, const std::string& currentVersion, float sequence);
    // 1 when the current row's package may be installed here and comes after
    // `sequence` (or, with no sequence, is newer than `currentVersion`).
    int IsPackageApplicable(const CBqsDbRes& rows, const std::string& currentVersion, float sequence) const;

    // 1 when `second` ("Ver1.2.1") is a newer version than `first` ("Ver1.2").
    static int IsVersionNewer(const std::string& first, const std::string& second);
    // Dotted texts part by part, "*" matching any part: -1 different part
    // counts, 0 equal, 1 `a` lower, 2 `a` higher.
    static int CompareDottedVersion(const std::string& a, const std::string& b);
    static int IsSameVersion(const std::string& a, const std::string& b);
    // Whether `address` matches an entry ("10.0.0.1", "10.0.*.*", a range
    // "10.0.0.1-10.0.0.50") or a comma-separated list of entries.
    static int MatchIpEntry(const std::string& address, const std::string& entry);
    static int MatchIpList(const std::string& address, const std::string& list);
    // Whether this machine may install a package with these lists: the allow
    // list alone decides when it is set, else the deny list; both empty: yes.
    static int IsHostAllowed(const std::string& allowList, const std::string& denyList);
    // The host name and the first IPv4 address, or all of them joined by ",".
    static void GetHostAddresses(std::string& hostName, std::string& addresses, bool firstOnly);
    // The text as atof reads it, narrowed to single precision.
    static float ParseSequence(const std::string& text);
    // From the current row on, the sequence of the first row whose Version
    // equals `version` without regard to case; -1 when none does.
    static int32_t SequenceOfVersion(const std::string& version, CBqsDbRes& rows);

    // The server's model number (CI_XTModel); 0 when it cannot be read.
    static int32_t QueryServerModel();
    // The file server's connection data, read from the server once per
    // process and kept in memory; outputs are left alone when it has none. An
    // access type 3 row whose user is "{XT_USER}" gives `userName` and
    // `password` instead.
    static void GetFileServer(const std::string& userName, const std::string& password, std::string& outServer,
                              std::string& outUser, std::string& outPassword, int32_t& outPort, int32_t& outType);
    // Forgets the file server read (tests, a host that starts over).
    static void ResetFileServer();

    // The folder of the user-client library, where both files live. A test
    // may point it elsewhere; an empty path restores the library's own.
    static std::filesystem::path LibraryFolder();
    static void SetLibraryFolder(const std::filesystem::path& folder);

    std::vector<UpdatePackageEntry> m_arPackages;
    pugi::xml_document m_xmlDoc;
    std::filesystem::path m_strFilePath;
    int32_t m_nFunctionNumber = 0;
    std::string m_strClientName;
    int32_t m_nPackageProductType = 0;

private:
    // The document as the file's bytes: lines ending in CR LF.
    std::string DocumentBytes() const;
    // Saves the document to the file path; false (logged) when it failed.
    bool SaveDocument() const;
    // The current row as a download-list entry of `type`.
    static UpdatePackageEntry EntryOfRow(const CBqsDbRes& rows, int32_t type);
};

// True when `name` (GBK) can stand as a file name inside a folder: not empty,
// not "." or "..", without a path separator, drive colon or control byte.
bool IsBareFileName(const std::string& name);
