/*
 * The filer's output collects in a growing memory buffer, which is closed and checked before its
 * bytes go to the file at the path, so a failure up to then costs only memory.
 */
#include "database/filer/HvbFileWriter.h"

#include "database/filer/RkDbHvbFiler.h"
#include "platform/os/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// A memory stream that the filer writes the whole file into.
class HvbMemoryStream {
public:
    HvbMemoryStream() { mFile = open_memstream(&mData, &mSize); }
    ~HvbMemoryStream() {
        // Closing comes first, because fclose may still flush into the buffer that free gives
        // back.
        if (mFile) std::fclose(mFile);
        std::free(mData);
    }
    HvbMemoryStream(const HvbMemoryStream&) = delete;
    HvbMemoryStream& operator=(const HvbMemoryStream&) = delete;
    FILE* file() const { return mFile; }
    // Closes the stream; false when a write or the close failed.
    bool finish() {
        bool ok = mFile && std::ferror(mFile) == 0;
        if (mFile && std::fclose(mFile) != 0) ok = false;
        mFile = nullptr;
        return ok;
    }
    // The C library brings mData and mSize up to date at a flush or close, so this is read after
    // finish().
    std::string_view bytes() const { return std::string_view(mData ? mData : "", mSize); }

private:
    char* mData = nullptr;
    size_t mSize = 0;
    FILE* mFile = nullptr;
};

}  // namespace

bool writeHvbFileReplacing(RkDbHvbFiler& filer, const std::filesystem::path& path,
                           const std::function<bool(RkDbHvbFiler&)>& body) {
    HvbMemoryStream memory;
    if (!memory.file()) return false;
    filer.controller()->mFile = memory.file();
    // A failure mark left by earlier use of the filer would otherwise fail this write too.
    filer.clearWriteFailure();
    filer.resetFilerStatus();
    const bool bodyWritten = body(filer);
    filer.controller()->mFile = nullptr;
    // When the body or a write failed, finish() is skipped and the destructor closes the stream.
    const bool written = bodyWritten && !filer.writeFailed() && memory.finish();
    filer.clearWriteFailure();
    return written && platform::writeFileReplacing(path, memory.bytes());
}
