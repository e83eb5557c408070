/*
 * Turns log calls into lines of one file per category. open builds the file name from the folder
 * setting and the category and passes it to the LogFileWriter, which holds the stream; subLog
 * composes the entry and hands it to the same writer.
 */
#include "modules/logger/CLoggerWrapper.h"

#include "modules/logger/LogFileWriter.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <optional>
#include <string_view>

HVRX_DEFINE_MEMBERS(CLoggerWrapper)

void CLoggerWrapper::rxInit() {
    hvrxRegisterClassRecord(&CLoggerWrapper::gpDesc, L"CLoggerWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new CLoggerWrapper(); }, nullptr, nullptr);
}

std::wstring journalLogFolder() {
    std::optional<std::wstring> folder =
        platform::SettingsStore::user().getString(kJournalSettingsKey, kJournalLogFolderValue);
    if (folder && !folder->empty()) return *folder;
    // The slash is added because open appends the category directly to the folder text.
    return platform::utf8ToWide((platform::userDataFolder() / "Log").string()) + L"/";
}

CLoggerWrapper::CLoggerWrapper() : mWriter(std::make_unique<LogFileWriter>()) {}

CLoggerWrapper::~CLoggerWrapper() { close(); }

bool CLoggerWrapper::open() {
    const std::wstring name = journalLogFolder() + Category() + L".log";
    if (name.size() > kJournalMaxFileName) {
        // This path never reaches the writer's Open, which would close the earlier file, so it is
        // closed here; otherwise lines would keep going to the old file.
        mWriter->Close();
        return false;
    }
    return mWriter->Open(platform::pathFromText(platform::wideToUtf8(name)));
}

void CLoggerWrapper::flush() { mWriter->Flush(); }

void CLoggerWrapper::close() { mWriter->Close(); }

bool CLoggerWrapper::isEnabledFor(int) { return true; }

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function, const wchar_t* text) {
    const std::string narrow = platform::wideToGbk(text ? std::wstring_view(text) : std::wstring_view());
    subLog(level, file, line, function, narrow.c_str());
}

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function, const char* text) {
    std::string levelText;
    {
        // The lock covers only the copy of the level text; the file write below relies on the
        // writer's own lock.
        std::lock_guard<std::mutex> lock(mLevelTextLock);
        levelText = LogLevel_str(level);
    }
    std::string entry = "[" + levelText + ":" + std::to_string(level) + "], [";
    entry += file ? file : "";
    entry += ":" + std::to_string(line) + ":";
    entry += function ? function : "";
    entry += "]----";
    entry += text ? text : "";
    mWriter->Write(entry);
}
