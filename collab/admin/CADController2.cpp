/*
 * Loads a directory controller library at run time and forwards calls to its exports by slot
 * number. The constructor stores the file name and acquires the library; after that each operation
 * passes its slot to Call, which gets the address from Bind and answers 0 when there is none.
 * ListDomainUsers adds a two-step buffer protocol and text splitting on top of ListADUser. The
 * folder setting is shared by the whole module and is read when a controller is made without a
 * folder of its own.
 */
#include "collab/admin/CADController2.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

#include <algorithm>
#include <cstring>

namespace {

// The exports of the controller, in the slot order of IADController2.
constexpr const char* kControllerExports[] = {
    "ReworkPermission", "GetPermission",     "TakeOwnership",         "GetOwnership",   "ListPathAccess",
    "SharePath",        "CancelSharePath",   "ConnectPath",           "DisConnectPath", "GetCurUserInfo",
    "ListADGroup",      "ListADUser",        "ListADGroupMembers",    "RedactionADObject",
    "RedactionUsersToGroup", "RemoveADObject", "ListLocalGroup",      "ListLocalUser",  "ListLocalGroupMembers",
    "ListLocalSessions", "DelLocalSession",  "GetAdObjectStatus",
};
// Only the count is checked here. The order must agree with the slot numbers passed to Call below,
// or an operation would reach another export with the wrong arguments.
static_assert(std::size(kControllerExports) == 22);

constexpr int kListADUserSlot = 11;

// The largest listing read, in characters (about 100 000 accounts).
constexpr int32_t kMaxListingLength = 16 * 1024 * 1024;

// Empty means the default folder. A PDLL keeps its own copy, so a change reaches only controllers
// made later.
std::filesystem::path g_controllerFolder;

// Where the default controller folder points: the library this code is in.
void ControllerAnchor() {}

// The system's texts of the error codes a domain listing meets.
struct NetErrorText {
    uint32_t code;
    const char* text;
};
// Small codes also serve their 0x8007xxxx forms; the entries with the high bit set match only as
// whole values.
constexpr NetErrorText kNetErrorTexts[] = {
    {5, "拒绝访问。"},
    {8, "存储空间不足，无法处理此命令。"},
    {53, "找不到网络路径。"},
    {86, "指定的网络密码不正确。"},
    {87, "参数错误。"},
    {1326, "用户名或密码不正确。"},
    {1355, "指定的域不存在，或无法联系。"},
    {1722, "RPC 服务器不可用。"},
    {2221, "找不到用户名。"},
    {2453, "找不到此域的域控制器。"},
    {8240, "服务器上没有这样一个对象。"},
    {0x80004005u, "未指定的错误"},
    {0x80090325u, "证书链是由不受信任的颁发机构颁发的。"},
};

const char* NetErrorTextOf(uint32_t code) {
    for (const NetErrorText& entry : kNetErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    return nullptr;
}

}  // namespace

PDLL::PDLL(std::filesystem::path folder) : m_folder(std::move(folder)) {}

PDLL::~PDLL() {
    // A count of one makes the single Release below reach zero, however many users never released.
    m_nUseCount = 1;
    PDLL::Release();
}

bool PDLL::SetDllName(const std::string& fileName) {
    if (m_pModule) return false;
    m_strDllName = fileName;
    return true;
}

bool PDLL::LoadDll(const std::string* fileName) {
    // While a library is loaded a new name is refused and the answer is true for the library
    // already there, so true does not prove that the given file was loaded.
    if (fileName != nullptr && !SetDllName(*fileName)) return m_pModule != nullptr;
    if (m_pModule) return true;
    m_strLoadError.clear();
    m_pModule = platform::DynamicLibrary::openFromFolder(m_folder, m_strDllName, &m_strLoadError);
    return m_pModule != nullptr;
}

bool PDLL::Acquire() {
    ++m_nUseCount;
    // Only the step from zero to one user loads. After a failed load, further users do not try
    // again; a direct LoadDll does.
    if (m_nUseCount == 1 && !m_strDllName.empty()) LoadDll();
    return m_pModule != nullptr;
}

// The name goes with the last user, so SetDllName must come before the next Acquire for that one
// to load anything.
void PDLL::Release() {
    --m_nUseCount;
    if (m_nUseCount >= 1) return;
    m_nUseCount = 0;
    m_pModule.reset();
    m_strDllName.clear();
}

void* PDLL::FindExport(const char* name) const { return m_pModule ? m_pModule->symbol(name) : nullptr; }

std::string CADController2::LibraryFileName() { return std::string("RkAdSecurityController") + platform::kModuleSuffix; }

CADController2::CADController2(const std::filesystem::path& folder)
    : PDLL(folder.empty() ? teamadmin::ControllerFolder() : folder) {
    // The name must be stored first, because Acquire loads nothing without one. A failed load
    // still leaves a usable object whose operations answer 0.
    SetDllName(LibraryFileName());
    Acquire();
}

CADController2::~CADController2() = default;

// The index must be 0 to 21. The marker, not the address, tells whether the lookup was done, so an
// export that was not found stays null without being searched for again.
void* CADController2::Bind(int index) {
    if (!IsLoaded()) return nullptr;
    if (m_nMarkers[index] != kLookedUp) {
        m_pAddresses[index] = FindExport(kControllerExports[index]);
        m_nMarkers[index] = kLookedUp;
    }
    return m_pAddresses[index];
}

// Tells a missing export apart from a library that answers 0, which ListDomainUsers cannot do by
// its result.
bool CADController2::HasListADUser() { return Bind(kListADUserSlot) != nullptr; }

int CADController2::ListDomainUsers(const std::string& domain, const std::string& filter,
                                    std::vector<std::string>& accounts, std::vector<std::string>& displayNames) {
    accounts.clear();
    displayNames.clear();
    int32_t length = 0;
    // The null buffer asks only for the length. The casts fit the texts to the interface's untyped
    // pointers.
    const int sized = ListADUser(const_cast<char*>(domain.c_str()), const_cast<char*>(filter.c_str()), nullptr, &length);
    if (sized < 0) return sized;
    const int32_t capacity = std::clamp<int32_t>(length, 0, kMaxListingLength);
    // The extra byte lies beyond the capacity told to the library and leaves room for a
    // terminator.
    std::string listing(std::size_t(capacity) + 1, '\0');
    length = capacity;
    const int result =
        ListADUser(const_cast<char*>(domain.c_str()), const_cast<char*>(filter.c_str()), listing.data(), &length);
    if (result < 0) return result;
    // The length is both input and output, so it is bounded again: with a capacity of 50, a
    // reported 80 is cut to 50. The next line then drops whatever follows the first zero byte.
    listing.resize(std::size_t(std::clamp<int32_t>(length, 0, capacity)));
    listing.resize(strnlen(listing.data(), listing.size()));

    std::vector<std::string> lines;
    std::vector<std::string> pieces;
    SplitText(listing, lines, '\n');
    // Both arrays grow together, so equal indexes belong to one account: the lines "li,Li Lei" and
    // "wang" give accounts li and wang with display names "Li Lei" and an empty text.
    for (const std::string& line : lines) {
        SplitText(line, pieces, ',');
        if (pieces.empty()) continue;
        accounts.push_back(pieces[0]);
        displayNames.push_back(pieces.size() > 1 ? pieces[1] : std::string());
    }
    return result;
}

// Call derives the export's signature from the argument types, here and in the forwarders below.
// Changing a parameter's type therefore changes how the library is called, and no compiler check
// catches a mismatch.
int CADController2::ReworkPermission(void* p1, void* p2, int32_t i3, int32_t i4, int32_t i5) {
    return Call(0, p1, p2, i3, i4, i5);
}
int CADController2::GetPermission(void* p1, void* p2, void* p3, void* p4, void* p5) {
    return Call(1, p1, p2, p3, p4, p5);
}
int CADController2::TakeOwnership(void* p1, void* p2) { return Call(2, p1, p2); }
int CADController2::GetOwnership(void* p1, void* p2) { return Call(3, p1, p2); }
int CADController2::ListPathAccess(void* p1, void* p2, void* p3) { return Call(4, p1, p2, p3); }
// The record is passed on by value, so its layout is part of the call.
int CADController2::SharePath(ADSharePathRec record) { return Call(5, record); }
int CADController2::CancelSharePath(void* p1, void* p2) { return Call(6, p1, p2); }
int CADController2::ConnectPath(void* p1, void* p2, void* p3, void* p4, int32_t i5) {
    return Call(7, p1, p2, p3, p4, i5);
}
int CADController2::DisConnectPath(void* p1) { return Call(8, p1); }
int CADController2::GetCurUserInfo(void* p1, void* p2) { return Call(9, p1, p2); }
int CADController2::ListADGroup(void* p1, void* p2, void* p3, void* p4) { return Call(10, p1, p2, p3, p4); }
int CADController2::ListADUser(void* p1, void* p2, void* p3, void* p4) { return Call(11, p1, p2, p3, p4); }
int CADController2::ListADGroupMembers(void* p1, void* p2, void* p3, void* p4) { return Call(12, p1, p2, p3, p4); }
int CADController2::RedactionADObject(void* p1, void* p2, void* p3, int32_t i4, void* p5, int32_t i6) {
    return Call(13, p1, p2, p3, i4, p5, i6);
}
int CADController2::RedactionUsersToGroup(void* p1, void* p2, void* p3, void* p4, void* p5, int32_t i6) {
    return Call(14, p1, p2, p3, p4, p5, i6);
}
int CADController2::RemoveADObject(void* p1, void* p2, void* p3, void* p4, int32_t i5, void* p6) {
    return Call(15, p1, p2, p3, p4, i5, p6);
}
int CADController2::ListLocalGroup(void* p1, void* p2, void* p3) { return Call(16, p1, p2, p3); }
int CADController2::ListLocalUser(void* p1, int32_t i2, void* p3, void* p4) { return Call(17, p1, i2, p3, p4); }
int CADController2::ListLocalGroupMembers(void* p1, void* p2, void* p3, void* p4) {
    return Call(18, p1, p2, p3, p4);
}
int CADController2::ListLocalSessions(void* p1, void* p2, void* p3, void* p4, void* p5) {
    return Call(19, p1, p2, p3, p4, p5);
}
int CADController2::DelLocalSession(void* p1, void* p2, void* p3) { return Call(20, p1, p2, p3); }
// This is the last slot. A further operation needs a new name at the end of the export table and a
// higher count in both the class and the assertion.
int CADController2::GetAdObjectStatus(void* p1, void* p2) { return Call(21, p1, p2); }

namespace teamadmin {

// The address of a function in this module finds the folder of this library rather than that of
// the host program.
std::filesystem::path ControllerFolder() {
    return g_controllerFolder.empty() ? platform::moduleFolderOf(reinterpret_cast<const void*>(&ControllerAnchor))
                                      : g_controllerFolder;
}

void SetControllerFolder(const std::filesystem::path& folder) { g_controllerFolder = folder; }

}  // namespace teamadmin

std::string FormatNetError(int32_t code) {
    const uint32_t value = uint32_t(code);
    const char* text = NetErrorTextOf(value);
    // The whole value is tried first, then the low half: 0x80070005 finds the text of 5, yet the
    // message shows the code as given, -2147024891.
    if (text == nullptr && (value & 0xFFFF0000u) == 0x80070000u) text = NetErrorTextOf(value & 0xFFFFu);
    if (text == nullptr) return "未知信息(" + std::to_string(code) + ")";
    std::string message;
    for (const char* c = text; *c; ++c) {
        if (*c != '\r' && *c != '\n') message += *c;
    }
    return message + "(" + std::to_string(code) + ")";
}

// The pieces are cleared first, so the text must not be one of them. Empty pieces vanish and later
// ones move up: "a,,b," split at commas gives "a" and "b". The search goes byte by byte, so in GBK
// text the separator should be below 0x40, where no trail byte can match it.
void SplitText(const std::string& text, std::vector<std::string>& pieces, char separator) {
    pieces.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}
