/*
 * Splits a module file's full path into its name, its folder and the parent of that folder, and
 * builds the working folders from these by appending fixed names. The address overload of InitPath
 * asks the loader for the file and hands its path to the text overload, which does the splitting.
 * InitPath must run before CreatePath, and SetWorkPath before BakPath, because the paths are plain
 * stored strings that start empty.
 */
#include "database/MyClient.h"

#include "database/KtString.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kPathLimit = 511;
constexpr size_t kNameLimit = 63;

std::wstring cut(std::wstring text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

bool isSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

std::wstring formatted(const wchar_t* format, const std::wstring& text) {
    KtString s;
    s.Format(format, text.c_str());
    return cut(s.c_str(), kPathLimit);
}

std::filesystem::path toPath(const std::wstring& text) { return std::filesystem::path(platform::wideToUtf8(text)); }

}  // namespace

int hvLastIndexOf(const wchar_t* text, wchar_t ch) {
    if (!text) return -1;
    for (int i = static_cast<int>(std::wcslen(text)) - 1; i >= 0; --i)
        if (text[i] == ch) return i;
    return -1;
}

int hvLastSeparatorOf(const wchar_t* text) {
    return std::max(hvLastIndexOf(text, L'/'), hvLastIndexOf(text, L'\\'));
}

// Walks the path once and, at a separator, creates the folder named by the text before it. For
// "a/b/" it tries "a", then "a/b"; for "a/b" it creates just "a".
int hvMakeFolderPath(const wchar_t* path) {
    if (!path || !*path) return 0;
    std::wstring prefix;
    std::error_code error;
    for (const wchar_t* p = path; *p; ++p) {
        if (isSeparator(*p)) {
            // A root "/" is not a folder to create, and neither is the empty text before a leading
            // separator.
            bool loneSeparator = prefix.size() == 1 && isSeparator(prefix[0]);
            if (!prefix.empty() && !loneSeparator && !std::filesystem::exists(toPath(prefix), error))
                std::filesystem::create_directory(toPath(prefix), error);
        }
        prefix += *p;
    }
    // Errors in the loop are overwritten, so this last test alone decides the answer.
    return std::filesystem::exists(toPath(path), error) ? 1 : 0;
}

std::wstring hvFileNamePart(const wchar_t* path) {
    if (!path || !*path) return {};
    return path + (hvLastSeparatorOf(path) + 1);
}

void MyClient::InitPath(const wchar_t* path) {
    std::wstring full = cut(path ? path : L"", kPathLimit);
    // For "/opt/app/bin/mod.so" i is 12: the name is "mod.so", the folder "/opt/app/bin/", the
    // client path "/opt/app/". Without a separator i is -1, the whole text is the name and both
    // folders are empty.
    int i = hvLastSeparatorOf(full.c_str());
    mModuleName = cut(full.substr(static_cast<size_t>(i + 1)), kNameLimit);
    mModuleFolder = full.substr(0, static_cast<size_t>(i + 1));
    // The client path is the module folder without its last part.
    std::wstring client = i < 0 ? std::wstring() : full.substr(0, static_cast<size_t>(i));
    int j = hvLastSeparatorOf(client.c_str());
    mClientPath = client.substr(0, static_cast<size_t>(j + 1));
    mSysPath = formatted(L"%ssys/", mClientPath);
    mConfigPath = formatted(L"%sconfig/", mClientPath);
    mDownloadPath = formatted(L"%sdownload/", mClientPath);
    mTempPath = formatted(L"%stemp/", mClientPath);
    mUpdatePath = formatted(L"%sserverupdate/", mModuleFolder);
}

void MyClient::InitPath(void* addressInModule) {
    std::wstring path = cut(platform::utf8ToWide(platform::modulePathOf(addressInModule).string()), 512);
    mModule = addressInModule;
    InitPath(path.c_str());
}

void MyClient::SetWorkPath(const wchar_t* path) { mWorkPath = cut(path ? path : L"", kPathLimit); }

const wchar_t* MyClient::BakPath() {
    // The returned pointer lasts until the next call rebuilds the string.
    mBakPath = formatted(L"%sserverbak/", mWorkPath);
    return mBakPath.c_str();
}

void MyClient::CreatePath() {
    hvMakeFolderPath(mConfigPath.c_str());
    hvMakeFolderPath(mTempPath.c_str());
    hvMakeFolderPath(mDownloadPath.c_str());
}
