#pragma once

// CStrFunLib: the string and utility library that the collaboration libraries
// compile in. A class without data whose members are static functions over
// narrow texts in the GBK code page (std::string holding GBK bytes).
//
// Text rules that every member follows: a byte 0x81-0xFE and the byte after
// it form one double-byte character. Searching, comparing, case changes,
// trimming and replacing treat such a character as one unit (gbktext); lengths,
// positions and cuts count bytes. Whitespace is space, \t, \n, \v, \f and \r.
// Paths accept both '\' and '/' as separators.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Error raised where the framework's exceptions were raised: a time text that
// does not form a valid time, a negative value for the base-32 writer.
class CStrFunLibError : public std::runtime_error {
public:
    static constexpr uint32_t kStatusFail = 0x80004005;        // E_FAIL
    static constexpr uint32_t kStatusInvalidArg = 0x80070057;  // E_INVALIDARG

    CStrFunLibError(uint32_t status, const std::string& what) : std::runtime_error(what), m_status(status) {}

    // The status code of the failure (kStatusFail or kStatusInvalidArg).
    uint32_t status() const { return m_status; }

private:
    uint32_t m_status;
};

class CStrFunLib {
public:
    CStrFunLib() = default;
    virtual ~CStrFunLib();

    // ---- Splitting and joining -------------------------------------------------

    // Next piece of `text` (or, when null, of the text of the previous call on
    // this thread) up to one of the delimiter bytes, which is overwritten with
    // zero; empty pieces are kept. Null when the text is used up.
    static char* TokenizeKeepEmpty(char* text, const char* delimiters);

    // Stores the pieces of `text` separated by ',' or '\n' into items[0],
    // items[1], ... up to index last + 1, never past items.size(); changes
    // `text` in place. Always 1.
    static int SplitToStrings(char* text, std::vector<std::string>& items, int last);

    // The same as SplitToStrings.
    static int SplitFields(char* text, std::vector<std::string>& items, int last);

    // 1 when `word` equals (case matters) one of the pieces of `list` separated
    // by ',' or '\n', else 0; changes `list` in place up to the match.
    static int IsInList(const char* word, char* list);

    // Joins `items` with `separator` into `out`; answers the element count. An
    // empty array leaves `out` as it was.
    static int JoinStrings(const std::vector<std::string>& items, std::string& out, const std::string& separator);

    // Replaces `out` by the pieces between runs of the characters of
    // `delimiters`, each trimmed of whitespace (and then possibly empty).
    static void SplitTrimmed(std::string text, std::vector<std::string>& out, const char* delimiters);

    // SplitTrimmed without the trimming: no piece is empty.
    static void SplitByDelimiters(std::string text, std::vector<std::string>& out, const char* delimiters);

    // Replaces `out` by the pieces between single separator characters (the
    // first byte of `separator`, ',' when it is empty); inner empty pieces are
    // kept, a trailing one is not. A null `separator` leaves `out` untouched.
    static void SplitByChar(std::string text, std::vector<std::string>& out, const char* separator);

    // Replaces `out` by the fields of `text` between single `separator`
    // characters (n separators give n + 1 fields), the empty ones only with
    // `keepEmpty`. A null text gives no field.
    static void ExtractFields(const char* text, std::vector<std::string>& out, char separator, bool keepEmpty);

    // Replaces `out` by the non-empty pieces between `separator` characters,
    // each trimmed of whitespace and then of separators; answers their count.
    static int SplitToVector(std::string text, char separator, std::vector<std::string>& out);

    // The piece of `text` from `position` up to the next `separator`; moves
    // `position` past that separator, or to -1 when there is none (the rest of
    // the text is then the piece; an empty piece when `position` was -1).
    static std::string NextPiece(const std::string& text, const std::string& separator, int& position);

    // The pieces between occurrences of `separator`, up to the first empty one.
    static std::vector<std::string> SplitByString(std::string text, std::string separator);

    // ---- Byte cuts, case-insensitive search and replacement ----------------------

    // Cuts the zero-terminated `text` to at most `limit` bytes (-1: its
    // length) without leaving half a double-byte character; a limit below -1
    // changes nothing.
    static void CutBytes(char* text, int limit);

    // Keeps at most the last `limit` bytes of `text` (-1: all) without
    // beginning with half a double-byte character.
    static void CutBytesFromRight(char* text, int limit);

    // CutBytes on a string, skipped when twice its length is below `limit`.
    static void CutStringBytes(std::string& text, int limit);

    // Replaces every occurrence of `search` in the zero-terminated `text`
    // (buffer of `bufferSize` bytes) by `replacement`, ignoring case; answers
    // the number of replacements, or -1 (text unchanged) when the result and
    // its terminator would not fit the buffer. An empty search changes nothing.
    static int ReplaceNoCase(char* text, std::size_t bufferSize, const char* search, const char* replacement);

    // The same on a string; answers the number of replacements.
    static int ReplaceNoCase(std::string& text, const std::string& search, const std::string& replacement);

    // Byte position of `search` in `text` from `start`, ignoring case; -1 when
    // absent or when `start` lies outside 0..length.
    static int FindNoCase(const std::string& text, const std::string& search, int start);

    // 1 when the '*'-separated pieces of `pattern` occur in `text` in order
    // (ignoring case), or, for a pattern without '*', when it equals `text`.
    static int MatchPattern(const std::string& pattern, const std::string& text);

    // 1 when `item` occurs in the comma list followed by ',' or the end
    // (ignoring case), else 0.
    static int HasListItem(const std::string& list, const std::string& item);

    // Drops the single-byte characters of `text` that `set` holds; answers the
    // number of bytes removed. Double-byte characters are kept whole.
    static int RemoveChars(std::string& text, const char* set);

    // Removes every element equal to an earlier one; answers how many went.
    static int RemoveDuplicates(std::vector<std::string>& items);

    // ---- Text clean-up -----------------------------------------------------------

    // Removes the characters \ / : * ? " < > | and every space; 1 when none of
    // those nine characters was there, else 0.
    static int CleanFileName(std::string& name);

    // Turns / ^ , * ? " < > | into '-'. Always 1.
    static int ReplaceBadFileChars(std::string& text);

    // Copy without leading spaces, with single quotes doubled and commas made
    // full-width, for a value inside a quoted SQL literal.
    static std::string ToSqlValue(const std::string& text);

    // Trims whitespace, the dots at the end, and whitespace again.
    static void TrimTrailingDots(std::string& text);

    // Trims whitespace, the dots at the start, and whitespace again.
    static void TrimLeadingDots(std::string& text);

    // Turns ten full-width punctuation characters into ASCII.
    static void ToHalfWidthPunctuation(std::string& text);

    // Copy with twenty-three full-width characters turned into ASCII.
    static std::string ToHalfWidthSymbols(const std::string& text);

    // Replaces each GB 2312 character by the first letter of its pinyin
    // syllable ('?' when it has none); other bytes stay.
    static void GetPinyinInitials(std::string& text);

    // ---- Pinyin ------------------------------------------------------------------

    // Sets `out` to the upper-case pinyin syllable of the GB 2312 character
    // with code row * 100 + cell; leaves `out` unchanged when it has none.
    static void GetPinyinOfCode(int code, std::string& out);

    // ---- Paths and module names --------------------------------------------------

    // Folder of the running program's executable, ending in '/'.
    static std::string GetProgramFolder();

    // What follows the last separator, or the whole path.
    static std::string GetFileNameOfPath(const std::string& path);

    // The path without its file name (ending in the separator); empty when
    // the path has no separator.
    static std::string GetFolderOfPath(const std::string& path);

    // The file name's extension without the dot when it is at most 8 bytes
    // long, else empty.
    static std::string GetExtensionOfPath(const std::string& path);

    // The file name without its extension and dot.
    static std::string GetTitleOfPath(const std::string& path);

    // Number of equal last parts of both paths (ignoring case) minus 1 when
    // at least two are equal, else -1.
    static int MatchPathTail(std::string first, std::string second);

    // Index of the first element whose last two parts equal those of `path`
    // (MatchPathTail >= 0), or -1.
    static int FindPathInArray(std::string path, const std::vector<std::string>& paths);

    // Turns a name ending in "k.arx" (ignoring case) into the name of the
    // build for `version` ("toolk.arx", 17 -> "toolK7.arx"); others stay.
    static void MakeVersionedArxName(std::string& name, int version, bool laterRelease);

    // Whether the process is a 32-bit process on 64-bit Windows: always 0 here.
    static int IsWow64();

    // ---- Colour, size, time and identifier texts ---------------------------------

    // Writes the colour 0x00BBGGRR as "#RRGGBB". Always 1.
    static int ColorToText(std::string& out, uint32_t colour);

    // Reads "#RRGGBB" into `colour` (components that are missing read as 0). Always 1.
    static int TextToColor(std::string text, uint32_t& colour);

    // "N Byte" below 1024, else the size in KB, MB or GB with three decimals.
    static std::string FormatSize(uint32_t count);

    // Seconds since 1970 of the local time "Y-M-D h:m:s"; throws
    // CStrFunLibError (kStatusFail for a missing or out-of-range field,
    // kStatusInvalidArg when the system rejects the date).
    static int64_t ParseDateTime(std::string text);

    // The current local time as "YYYY-MM-DD HH:MM:SS".
    static std::string GetNowText();

    // Seconds since 1970, three millisecond digits and a random number 0-32767.
    static std::string NewTimeStampId();

    // Waits 10 ms, then answers the last 8 base-32 digits of the millisecond clock.
    static std::string NewShortTimeCode();

    // 20 base-32 digits ("0"-"9", "A"-"V") of `value`, most significant first;
    // throws CStrFunLibError (kStatusInvalidArg) for a negative value.
    static std::string ToBase32Text(int64_t value);

    // base to the power exponent in 64 bits, wrapping; 1 for exponent <= 0.
    static int64_t IntPower(int32_t base, int32_t exponent);

    // The text copied through UTF-16 (bytes that form no character become
    // "?"); empty for null.
    static std::string CharsToString(const char* text);

    // Copies `text` through UTF-16 into `buffer` of `bufferSize` bytes with its
    // terminator, cut (never inside a character) to fit; nothing is written
    // for an empty text, a null buffer or a zero size.
    static void StringToChars(std::string text, char* buffer, std::size_t bufferSize);

    // Milliseconds since 1970 (UTC) that the clock members read.
    using TimeSource = int64_t (*)();

    // Replaces the system clock of the time members (null restores it); for tests.
    static void SetTimeSource(TimeSource source);

    // ---- Fixed length, profiles, GUIDs, quoting, lists and names -----------------

    // Cuts `text` to `n` bytes or fills it up with '0' (mode 1: keep the last
    // bytes / fill in front; else the first bytes / fill behind). A cut never
    // leaves half a character: the byte it would split is filled with '0'.
    static void FixLength(std::string& text, int n, int mode);

    // The value of `key` in `section` of the ini file `iniPath` (GBK text), at
    // most 259 bytes, or `defaultValue`.
    static std::string ReadIniString(const char* section, const char* key, std::string defaultValue,
                                     std::string iniPath);

    // A new GUID as "XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX" (third group lower case).
    static std::string MakeGuidText();

    // Doubles every single quote. Always 1.
    static int DoubleQuotes(std::string& text);

    // 1 when `item` followed by `separator` occurs in `list` (ignoring case).
    static int ContainsItem(std::string item, std::string list, char separator);

    // 0 when `name` holds one of / < > ? | * \ " :, else 1.
    static int IsValidName(const std::string& name);

    // Turns / : * < > | ? " into '_' (backslash stays).
    static void MakeValidFileName(std::string& name);

    // The value rounded by the library's own rule, with two decimals.
    static std::string RoundToText(double value);

    // ---- Drawing file names ------------------------------------------------------

    // 1 when `name` is a ".dwg" name that keeps the rules of the function
    // configuration file "Joinbase/rkcofun_cfg.dat" beside this library, else 0.
    static int CheckDwgName(std::string name);

    // CheckDwgName against the given configuration file.
    static int CheckDwgNameWithConfig(const std::string& name, const std::filesystem::path& configFile);

    // The function configuration file CheckDwgName reads.
    static std::filesystem::path FunctionConfigFile();
};
