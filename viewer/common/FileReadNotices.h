#pragma once

// The texts that tell the user what an open or an import of a file could
// not take in: a file refused whole, and the gaps of a file that was read
// (records passed over, files a sliced model's index lists that are not
// there, model and picture files that could not be read).

#include "database/RkGsUnreadFiles.h"

#include <string>
#include <vector>

struct HvDbReadReport;

// "无法读取文件：<path>", the cause from the read report (when it names
// one) and "（错误代码 <status>）".
std::wstring RefusedFileMessage(const std::wstring& path, int status, const HvDbReadReport& report);

// What a read of a file left out, or empty when it left nothing out: the
// records of the file it passed over and the listed files of a sliced model
// that it passed over (`report`, may be null), and the files
// the model names that could not be read (`unread`), each with why; long
// lists end with the number of entries not shown.
std::wstring ReadGapsMessage(const HvDbReadReport* report, const std::vector<RkGsUnreadFiles::Note>& unread);
