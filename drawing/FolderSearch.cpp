/*
 * Lists the entries of one folder whose names match a wildcard pattern. The search text is first
 * cut into folder and pattern, then each directory entry is converted from UTF-8 to GBK, matched,
 * and collected for sorting. Text is scanned by whole GBK characters throughout, because the
 * second byte of a double-byte character can have the same value as a backslash or an ASCII
 * letter.
 */
#include "drawing/FolderSearch.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <system_error>

namespace drawing {

namespace {

// Splits a GBK text into its characters (one or two bytes each).
std::vector<std::string_view> gbkCharacters(std::string_view text) {
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte that ends the text has no partner, so it counts as a one-byte character and
        // the index stays within the text.
        std::size_t width = (platform::isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        result.push_back(text.substr(i, width));
        i += width;
    }
    return result;
}

bool sameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Case is folded for single bytes only; double-byte characters must be identical.
    if (a.size() == 1) return UpperGbk(a) == UpperGbk(b);
    return a == b;
}

bool matchCharacters(const std::vector<std::string_view>& name, std::size_t n,
                     const std::vector<std::string_view>& pattern, std::size_t p) {
    // Iterative wildcard match with one backtrack point for the last "*".
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            // The star first matches nothing. On a later mismatch it takes one more character and
            // matching resumes just after it: "*.b" against "a.a.b" fails at the second "a",
            // retries, and succeeds from the last dot.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == "?" || sameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

}  // namespace

std::string UpperGbk(std::string_view text) {
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(result[i]);
        if (platform::isGbkLeadByte(c)) {
            ++i;  // skip the trail byte
        } else if (c >= 'a' && c <= 'z') {
            result[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

bool EndsWithPathSeparator(std::string_view text) {
    std::vector<std::string_view> characters = gbkCharacters(text);
    return !characters.empty() && characters.back().size() == 1 && IsPathSeparator(characters.back()[0]);
}

std::filesystem::path NativePath(std::string_view gbkPath) {
    return platform::pathFromGbk(gbkPath);
}

bool MatchFileNamePattern(std::string_view name, std::string_view pattern) {
    std::vector<std::string_view> nameChars = gbkCharacters(name);
    std::vector<std::string_view> patternChars = gbkCharacters(pattern);
    if (matchCharacters(nameChars, 0, patternChars, 0)) return true;
    // Windows lets "x.*" match "x" as well.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        // The pattern is retried without its dot and star: "read*.*" becomes "read*" and so
        // matches "readme".
        patternChars.resize(patternChars.size() - 2);
        return matchCharacters(nameChars, 0, patternChars, 0);
    }
    return false;
}

void SplitSearchText(std::string_view searchText, std::string& folder, std::string& pattern) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < searchText.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(searchText[i]);
        if (platform::isGbkLeadByte(c)) {
            ++i;
        } else if (IsPathSeparator(searchText[i])) {
            // The cut lies just past the separator: "a\b\*.txt" gives cut 4, folder "a\b\" and
            // pattern "*.txt".
            cut = i + 1;
        }
    }
    folder.assign(searchText.substr(0, cut));
    pattern.assign(searchText.substr(cut));
}

std::vector<FolderEntry> SearchFolder(std::string_view searchText) {
    std::string folder, pattern;
    SplitSearchText(searchText, folder, pattern);
    std::vector<FolderEntry> entries;
    std::filesystem::path native = folder.empty() ? std::filesystem::path(".") : NativePath(folder);
    std::error_code error;
    std::filesystem::directory_iterator it(native, error), end;
    // Errors arrive through the error code instead of an exception. A folder that cannot be opened
    // gives an empty list, and a failure part way keeps the entries found so far.
    for (; !error && it != end; it.increment(error)) {
        std::string name = platform::utf8ToGbk(it->path().filename().string());
        if (!MatchFileNamePattern(name, pattern)) continue;
        std::error_code statError;
        // A link to a folder is not entered, so a searched tree cannot loop.
        bool isFolder = it->is_directory(statError) && !it->is_symlink(statError);
        bool isLinkToFolder = it->is_symlink(statError) && it->is_directory(statError);
        // A link to a folder is left out altogether, while a link to a file stays in the list as a
        // plain entry.
        if (isLinkToFolder) continue;
        entries.push_back({std::move(name), isFolder});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        // Names that differ only in case are ordered by their bytes, "A.txt" before "a.txt", so
        // the result does not depend on the order the file system delivers.
        std::string ua = UpperGbk(a.name), ub = UpperGbk(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    return entries;
}

}  // namespace drawing
