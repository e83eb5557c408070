#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DynamicLibrary;
}

// A library loaded on demand and shared by counted users. It loads only
// from its folder and only by a plain file name, so a name can never reach
// a library elsewhere on the system's search path.
class PDLL {
public:
    // `folder`: where the library is looked for.
    explicit PDLL(std::filesystem::path folder);
    // Frees the library whatever the use count.
    virtual ~PDLL();
    PDLL(const PDLL&) = delete;
    PDLL& operator=(const PDLL&) = delete;

    // Stores the file name (a copy); refused (false) while a library is loaded.
    bool SetDllName(const std::string& fileName);
    // Stores the file name when one is given, then loads the library; true
    // when a module handle was obtained.
    bool LoadDll(const std::string* fileName = nullptr);
    // One more user: the first one loads the library (when a name is
    // stored). True when a module handle exists.
    virtual bool Acquire();
    // One user less: below one the library is freed and the name forgotten.
    virtual void Release();

    bool IsLoaded() const { return m_pModule != nullptr; }
    const std::string& DllName() const { return m_strDllName; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The loader's text of the last failed load (empty after a success).
    const std::string& LoadError() const { return m_strLoadError; }

protected:
    // The export `name`, or null when no library is loaded or it lacks it.
    void* FindExport(const char* name) const;

private:
    std::filesystem::path m_folder;
    std::string m_strDllName;
    std::unique_ptr<platform::DynamicLibrary> m_pModule;
    int m_nUseCount = 0;
    std::string m_strLoadError;
};

// The record SharePath takes by value: the path to share, the share's name
// and remark (GBK texts) and the greatest number of users (-1: no limit).
struct ADSharePathRec {
    const char* path = nullptr;
    const char* shareName = nullptr;
    const char* remark = nullptr;
    int32_t maxUsers = -1;
};

// The operations of a directory controller library. Texts and buffers pass
// as pointers ("P"), numbers as 32-bit integers; every operation answers
// the library's result, 0 when the library or the operation is missing.
class IADController2 {
public:
    virtual ~IADController2() = default;
    virtual int ReworkPermission(void* p1, void* p2, int32_t i3, int32_t i4, int32_t i5) = 0;
    virtual int GetPermission(void* p1, void* p2, void* p3, void* p4, void* p5) = 0;
    virtual int TakeOwnership(void* p1, void* p2) = 0;
    virtual int GetOwnership(void* p1, void* p2) = 0;
    virtual int ListPathAccess(void* p1, void* p2, void* p3) = 0;
    virtual int SharePath(ADSharePathRec record) = 0;
    virtual int CancelSharePath(void* p1, void* p2) = 0;
    virtual int ConnectPath(void* p1, void* p2, void* p3, void* p4, int32_t i5) = 0;
    virtual int DisConnectPath(void* p1) = 0;
    virtual int GetCurUserInfo(void* p1, void* p2) = 0;
    virtual int ListADGroup(void* p1, void* p2, void* p3, void* p4) = 0;
    // Lists a domain's accounts: domain (GBK), filter, buffer or null,
    // pointer to the length in characters (see CADController2::ListDomainUsers).
    virtual int ListADUser(void* p1, void* p2, void* p3, void* p4) = 0;
    virtual int ListADGroupMembers(void* p1, void* p2, void* p3, void* p4) = 0;
    virtual int RedactionADObject(void* p1, void* p2, void* p3, int32_t i4, void* p5, int32_t i6) = 0;
    virtual int RedactionUsersToGroup(void* p1, void* p2, void* p3, void* p4, void* p5, int32_t i6) = 0;
    virtual int RemoveADObject(void* p1, void* p2, void* p3, void* p4, int32_t i5, void* p6) = 0;
    virtual int ListLocalGroup(void* p1, void* p2, void* p3) = 0;
    virtual int ListLocalUser(void* p1, int32_t i2, void* p3, void* p4) = 0;
    virtual int ListLocalGroupMembers(void* p1, void* p2, void* p3, void* p4) = 0;
    virtual int ListLocalSessions(void* p1, void* p2, void* p3, void* p4, void* p5) = 0;
    virtual int DelLocalSession(void* p1, void* p2, void* p3) = 0;
    virtual int GetAdObjectStatus(void* p1, void* p2) = 0;
};

// The binding of the directory controller library "RkAdSecurityController"
// (with the platform's module suffix): made, it loads the library from the
// controller folder; destroyed, it frees it. Each operation looks its
// export up by name on first use and remembers the answer, found or not.
class CADController2 : public PDLL, public IADController2 {
public:
    // The file name of the library.
    static std::string LibraryFileName();

    // Loads the library from `folder`; an empty folder stands for
    // ControllerFolder().
    explicit CADController2(const std::filesystem::path& folder = {});
    ~CADController2() override;

    // True when the library is loaded and exports ListADUser.
    bool HasListADUser();

    // Lists the accounts of `domain` matching `filter` into the two arrays
    // (cleared first), one display name per account (empty when its line has
    // none). The listing is asked for its length, then read into a buffer
    // of that capacity; a length the library reports beyond the buffer is
    // cut to it. Answers the library's result of the second call, or the
    // first call's when that one failed: negative on failure (the arrays
    // then stay empty); 0 when the operation is missing.
    int ListDomainUsers(const std::string& domain, const std::string& filter, std::vector<std::string>& accounts,
                        std::vector<std::string>& displayNames);

    int ReworkPermission(void* p1, void* p2, int32_t i3, int32_t i4, int32_t i5) override;
    int GetPermission(void* p1, void* p2, void* p3, void* p4, void* p5) override;
    int TakeOwnership(void* p1, void* p2) override;
    int GetOwnership(void* p1, void* p2) override;
    int ListPathAccess(void* p1, void* p2, void* p3) override;
    int SharePath(ADSharePathRec record) override;
    int CancelSharePath(void* p1, void* p2) override;
    int ConnectPath(void* p1, void* p2, void* p3, void* p4, int32_t i5) override;
    int DisConnectPath(void* p1) override;
    int GetCurUserInfo(void* p1, void* p2) override;
    int ListADGroup(void* p1, void* p2, void* p3, void* p4) override;
    int ListADUser(void* p1, void* p2, void* p3, void* p4) override;
    int ListADGroupMembers(void* p1, void* p2, void* p3, void* p4) override;
    int RedactionADObject(void* p1, void* p2, void* p3, int32_t i4, void* p5, int32_t i6) override;
    int RedactionUsersToGroup(void* p1, void* p2, void* p3, void* p4, void* p5, int32_t i6) override;
    int RemoveADObject(void* p1, void* p2, void* p3, void* p4, int32_t i5, void* p6) override;
    int ListLocalGroup(void* p1, void* p2, void* p3) override;
    int ListLocalUser(void* p1, int32_t i2, void* p3, void* p4) override;
    int ListLocalGroupMembers(void* p1, void* p2, void* p3, void* p4) override;
    int ListLocalSessions(void* p1, void* p2, void* p3, void* p4, void* p5) override;
    int DelLocalSession(void* p1, void* p2, void* p3) override;
    int GetAdObjectStatus(void* p1, void* p2) override;

private:
    static constexpr int kOperationCount = 22;
    // Marks an operation whose name was looked up, whether found or not.
    static constexpr int kLookedUp = 3456;

    // The address of operation `index` (slot order), looked up once.
    void* Bind(int index);
    template <class... Args>
    int Call(int index, Args... args) {
        using Fn = int (*)(Args...);
        const auto fn = reinterpret_cast<Fn>(Bind(index));
        return fn ? fn(args...) : 0;
    }

    void* m_pAddresses[kOperationCount] = {};
    int m_nMarkers[kOperationCount] = {};
};

namespace teamadmin {

// The folder the directory controller library is loaded from: this
// library's own folder unless a host (or a test) set another.
std::filesystem::path ControllerFolder();
// Sets it; an empty path restores this library's folder.
void SetControllerFolder(const std::filesystem::path& folder);

}  // namespace teamadmin

// The text of a directory or network error code: "<text>(<code>)" with the
// system's text of a common code (a code 0x8007xxxx is looked up as xxxx),
// line breaks removed, else "未知信息(<code>)". GBK.
std::string FormatNetError(int32_t code);

// Clears `pieces`, then adds the pieces of `text` between `separator`
// characters, leaving out empty pieces.
void SplitText(const std::string& text, std::vector<std::string>& pieces, char separator);
