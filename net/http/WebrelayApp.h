#pragma once

#include "net/http/SessionRecord.h"
#include "net/http/WebrelayExport.h"

#include <atomic>
#include <cstdint>
#include <filesystem>

// What the library does when it is loaded and unloaded, and the state it
// keeps for the life of the process. At load it records its module id and
// folder and, when "RkCoLog.ini" lies beside the library, switches logging on
// and starts the log client; at unload it finishes the log client.
class WEBRELAY_API CWebrelayApp {
public:
    CWebrelayApp();
    ~CWebrelayApp();
    CWebrelayApp(const CWebrelayApp&) = delete;
    CWebrelayApp& operator=(const CWebrelayApp&) = delete;

    // The start of the library; runs once, later calls do nothing.
    void InitInstance();
    // The end of the library; runs once.
    void ExitInstance();

    // The library's folder and its log module id.
    const std::filesystem::path& GetModuleFolder() const { return m_moduleFolder; }
    uint32_t GetModuleId() const { return m_moduleId; }
    // True when "RkCoLog.ini" was found at start-up.
    bool IsLogEnabled() const { return m_logEnabled; }

    // The session record with the bearer token of the last login.
    S_SessionRecord& Session() { return m_session; }

    // 1 after a login call that returned 0.
    std::atomic<int>& LoggedIn() { return m_loggedIn; }

    // True until the first NET_HttpworkTransInit.
    std::atomic<bool>& InitOnce() { return m_initOnce; }

private:
    S_SessionRecord m_session;
    std::atomic<int> m_loggedIn{0};
    std::atomic<bool> m_initOnce{true};
    std::filesystem::path m_moduleFolder;
    uint32_t m_moduleId = 0;
    bool m_logEnabled = false;
    bool m_started = false;
    bool m_ended = false;
};

// The library's application object.
WEBRELAY_API CWebrelayApp& GetWebrelayApp();
