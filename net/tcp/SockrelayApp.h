#pragma once

#include "net/tcp/SockrelayExport.h"
#include "net/tcp/TimerThread.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

// What the library does when it is loaded and unloaded. The one object is
// built by a static initialiser of the library: it records the module id and
// folder, switches logging on when "RkCoLog.ini" lies beside the library,
// and starts the heartbeat timer (30 s, first tick at once). At unload it
// ends the timer (ending its socket waits first), finishes the transport and
// the log library.
class SOCKRELAY_API CSockrelayApp {
public:
    static constexpr uint32_t kHeartbeatPeriodMs = 30000;

    CSockrelayApp();
    ~CSockrelayApp();
    CSockrelayApp(const CSockrelayApp&) = delete;
    CSockrelayApp& operator=(const CSockrelayApp&) = delete;

    // The start of the library; runs once, later calls do nothing.
    void InitInstance();
    // The end of the library; runs once.
    void ExitInstance();

    // The library's folder (with its trailing separator) and its log module id.
    const std::filesystem::path& GetModuleFolder() const { return m_moduleFolder; }
    uint32_t GetModuleId() const { return m_moduleId; }

    // The heartbeat timer.
    CMyTimer& GetTimer() { return m_timer; }

    // The settings file "Sockrelay.ini" that the collaboration libraries
    // share: beside the libraries, or in the folder SetSettingsFolder named.
    // Sockrelay reads WorkingMode from it, Linkrelay ServerType and FtpUser.
    std::filesystem::path GetSettingsFile() const;
    // Points every reader of "Sockrelay.ini" at the one in `folder` (tests,
    // a host with its own settings); an empty path restores the library's
    // folder.
    void SetSettingsFolder(const std::filesystem::path& folder);

    // The working mode from the settings file, at most 1023 bytes ("NET" by default).
    std::string ReadWorkingMode() const;

    // True when the working mode selects the TCP transport.
    bool IsNetMode() const;

private:
    CMyTimer m_timer;
    std::filesystem::path m_moduleFolder;
    std::filesystem::path m_settingsFolder;  // under m_settingsLock (the heartbeat reads it)
    mutable std::mutex m_settingsLock;
    uint32_t m_moduleId = 0;
    bool m_started = false;
    bool m_ended = false;
};

// The library's application object.
SOCKRELAY_API CSockrelayApp& GetSockrelayApp();
