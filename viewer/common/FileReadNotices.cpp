/*
 * Composes the Chinese texts that tell the user what was refused or left out, from a read report
 * and a list of unread files; nothing is displayed or stored here. The refusal text is put
 * together from path, cause and code. The gaps text joins up to four sections, whose lists come
 * from two helpers that cut off at the same limit.
 */
#include "viewer/common/FileReadNotices.h"

#include "database/filer/HvDbReadReport.h"

#include <map>

namespace {

// The most entries a list of the message shows.
constexpr size_t kShownEntries = 20;

// "<name>（<n> 个）" for each class, at most kShownEntries of them.
void appendClassCounts(std::wstring& text, const std::map<std::wstring, int32_t>& counts) {
    size_t shown = 0;
    for (const auto& [name, count] : counts) {
        // The count is tested before it grows, so the notice takes the place of the 21st entry: 23
        // classes give 20 lines and one saying 3 more, while exactly 20 give no notice.
        if (shown++ == kShownEntries) {
            text += L"\n    ……另有 " + std::to_wstring(counts.size() - kShownEntries) + L" 类";
            break;
        }
        text += L"\n    " + (name.empty() ? std::wstring(L"（无名）") : name) + L"（" + std::to_wstring(count) + L" 个）";
    }
}

// "<file>：<reason>" for each entry, at most kShownEntries of them; line(entry) gives the text after the indent.
template <class Entries, class Line>
void appendFileList(std::wstring& text, const Entries& entries, Line line) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == kShownEntries) {
            text += L"\n    ……另有 " + std::to_wstring(entries.size() - kShownEntries) + L" 个文件";
            break;
        }
        text += L"\n    " + line(entries[i]);
    }
}

}  // namespace

std::wstring RefusedFileMessage(const std::wstring& path, int status, const HvDbReadReport& report) {
    std::wstring text = L"无法读取文件：" + path;
    if (!report.problem.empty()) {
        text += L"\n" + report.problem;
        // A sliced model names the file of its own in which the cause was found.
        const std::wstring where = report.file.empty() ? std::wstring() : L"所列文件 " + report.file;
        // A negative offset means that none is given, while 0 is a real position. With file a.bin
        // and offset 12 the text is （位于所列文件 a.bin 的第 12 字节）, without a file （位于第 12 字节）, and
        // without an offset （所列文件 a.bin）.
        if (report.offset >= 0) {
            text += L"（位于" + (where.empty() ? L"" : where + L" 的") + L"第 " + std::to_wstring(report.offset) + L" 字节）";
        } else if (!where.empty()) {
            text += L"（" + where + L"）";
        }
    }
    return text + L"\n（错误代码 " + std::to_wstring(status) + L"）";
}

std::wstring ReadGapsMessage(const HvDbReadReport* report, const std::vector<RkGsUnreadFiles::Note>& unread) {
    std::wstring text;
    if (report && !report->unknownClasses.empty()) {
        text += L"文件中以下类的对象没有读入（其模块未加载）：";
        appendClassCounts(text, report->unknownClasses);
    }
    if (report && !report->droppedEntities.empty()) {
        // The blank line goes in only after earlier text, so whichever section comes first starts
        // the message, and a read without gaps leaves it empty.
        if (!text.empty()) text += L"\n\n";
        text += L"文件中以下对象的数据无法读入（版本较新或数据不符）：";
        appendClassCounts(text, report->droppedEntities);
    }
    if (report && !report->skippedFiles.empty()) {
        if (!text.empty()) text += L"\n\n";
        text += L"模型索引所列的以下文件没有读入，其中的对象不在模型中：";
        appendFileList(text, report->skippedFiles, [](const HvDbReadReport::SkippedFile& skipped) {
            return (skipped.name.empty() ? std::wstring(L"（无名）") : skipped.name) + L"：" + skipped.reason;
        });
    }
    if (!unread.empty()) {
        if (!text.empty()) text += L"\n\n";
        text += L"以下文件缺失或无法读取，未能显示：";
        appendFileList(text, unread, [](const auto& file) { return file.path + L"：" + file.reason; });
    }
    return text;
}
