#pragma once

// Opening a Qt save file (written to a temporary file and renamed over its
// file at commit) with the rules of the replace step in FileReplace.h: a
// read-only file is kept, and a replaced file's permission bits and group
// carry over to the file that replaces it (Qt keeps the bits but not the
// group, and replaces a read-only file for root). A file that is a link is
// saved through: the file at the end of the link chain is written and the
// link kept, as Qt does too; a looping chain, where Qt would put a plain file
// in the link's place, is refused. Header-only, so that the
// os library itself stays free of Qt; its callers link Qt Core.

#include "platform/os/FileReplace.h"

#include <QFile>
#include <QSaveFile>

namespace platform {

// Opens `out` for writing in place of its file. False, with nothing made
// and the file as it was, when the file is read-only or a looping link, the
// temporary file cannot be made, or it cannot be given the file's mode.
inline bool openReplacing(QSaveFile& out) {
    const std::filesystem::path named(QFile::encodeName(out.fileName()).toStdString());
    std::filesystem::path target;
    if (!resolveSaveTarget(named, target)) return false;
    if (isReadOnlyFile(target)) return false;
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (!matchReplacedFile(out.handle(), target)) {
        out.cancelWriting();
        out.commit();  // removes the temporary file
        return false;
    }
    return true;
}

}  // namespace platform
