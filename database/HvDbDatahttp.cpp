#include "database/HvDbDatahttp.h"

#include "database/DbClassCast.h"
#include "database/DbPrefetch.h"
#include "database/DbRecordPool.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/MyClient.h"
#include "database/RkDbEntity.h"
#include "database/filer/HvDbModelFile.h"
#include "database/filer/HvDbReadReport.h"
#include "database/filer/HvbInflateAhead.h"
#include "database/filer/RkDbHvbFiler.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <stdio.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The longest index entry read, in units.
constexpr size_t kMaxEntryLength = 255;
// Unfinished files carry this suffix until they are renamed into place.
constexpr const char* kPartSuffix = ".part";

std::filesystem::path fileSystemPath(const std::wstring& path) {
    return platform::pathFromText(platform::wideToUtf8(path));
}

FILE* openFile(const std::wstring& path, const char* mode) {
    if (path.empty()) return nullptr;
    return std::fopen(fileSystemPath(path).c_str(), mode);
}

// Makes the unfinished file that is renamed over `target` when done: beside
// the file the target names (the end of a link), with that file's mode before
// the first byte. Null, with nothing left behind, when it cannot be made.
FILE* createPart(const std::wstring& target, std::filesystem::path& part) {
    part.clear();
    if (target.empty()) return nullptr;
    std::filesystem::path made;
    const int fd = platform::createReplacement(fileSystemPath(target), made, platform::NewFile::Umask, kPartSuffix);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        std::error_code error;
        std::filesystem::remove(made, error);
        return nullptr;
    }
    part = made;
    return file;
}

// Copies `text` into a field of `capacity` units; text that does not fit is
// refused and the field left empty.
bool copyBounded(wchar_t* field, size_t capacity, const wchar_t* text) {
    field[0] = L'\0';
    if (!text) return false;
    const size_t length = std::wcslen(text);
    if (length >= capacity) return false;
    std::wmemcpy(field, text, length + 1);
    return true;
}

// Formats into a path field; false (field empty) when the result does not fit.
template <typename... Args>
bool formatPath(wchar_t* field, const wchar_t* format, Args... args) {
    const int written = std::swprintf(field, HvDbDatahttp::kPathCapacity, format, args...);
    if (written < 0 || static_cast<size_t>(written) >= HvDbDatahttp::kPathCapacity) {
        field[0] = L'\0';
        return false;
    }
    return true;
}

// The folder part of a path, its last separator included; empty when it has none.
std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, static_cast<size_t>(hvLastSeparatorOf(path.c_str()) + 1));
}

// An index entry names a file inside the index's folder: no separators, no
// drive, not "." or "..".
bool isPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"/\\:") == std::wstring::npos;
}

// Puts a finished part file in place of its target: a replaced file keeps
// its mode and group, and one the user made read-only is kept.
bool renameInto(const std::filesystem::path& from, const std::wstring& to) {
    if (platform::replaceFile(from, fileSystemPath(to))) return true;
    std::error_code error;
    std::filesystem::remove(from, error);
    return false;
}

// The entity behind an id, when it is live and not erased.
RkDbEntity* openForRead(const DbObjectId& id) {
    if (id.isNull()) return nullptr;
    RkDbEntity* entity = RkDbEntity::cast(id.object());
    if (!entity || entity->isErased()) return nullptr;
    return entity;
}

}  // namespace

HvDbDatahttp::HvDbDatahttp()
    : KtArray<RkDbEntity*>(0, 8), mIndexFiler(new RkDbHvbFiler()), mSliceFiler(new RkDbHvbFiler()) {}

HvDbDatahttp::~HvDbDatahttp() {
    // A slice left open by an interrupted save is not a finished file.
    discardSlice();
    delete mIndexFiler;
    delete mSliceFiler;
}

bool HvDbDatahttp::SetSavePath(const wchar_t* folder) {
    return copyBounded(mSaveFolder, kSaveFolderCapacity, folder);
}

bool HvDbDatahttp::initIndexFile(const wchar_t* name) {
    wchar_t path[kPathCapacity];
    if (!formatPath(path, L"%ls%ls.hvb", mSaveFolder, name ? name : L"RkHc_Index_")) return false;
    return initIndexFilePath(path);
}

bool HvDbDatahttp::initIndexFilePath(const wchar_t* path) {
    if (!path) return false;
    releaseIndexFile();
    if (!copyBounded(mIndexPath, kPathCapacity, path)) return false;
    FILE* file = createPart(mIndexPath, mIndexPart);
    if (!file) return false;
    mIndexFiler->controller()->mFile = file;
    mIndexFiler->resetFilerStatus();
    mIndexFiler->clearWriteFailure();
    mIndexFiler->writeString(kIndexHeader);
    mIndexFiler->controller()->mFile = nullptr;
    std::fclose(file);
    mIndexFile = std::fopen(mIndexPart.c_str(), "ab+");
    mIndexFiler->controller()->mFile = mIndexFile;
    if (mIndexFile) return true;
    std::error_code error;
    std::filesystem::remove(mIndexPart, error);
    mIndexPart.clear();
    return false;
}

void HvDbDatahttp::InsertThingsTIndexFile(const wchar_t* path) {
    if (!mIndexFile || !path) return;
    mIndexFiler->writeString(hvFileNamePart(path).c_str());
}

bool HvDbDatahttp::releaseIndexFile() {
    if (!mIndexFile) return false;
    mIndexFiler->controller()->mFile = nullptr;
    std::fflush(mIndexFile);
    const bool written = !mIndexFiler->writeFailed() && std::ferror(mIndexFile) == 0;
    const bool closed = std::fclose(mIndexFile) == 0;
    mIndexFile = nullptr;
    mIndexFiler->clearWriteFailure();
    const std::filesystem::path part = std::exchange(mIndexPart, {});
    if (written && closed) return renameInto(part, mIndexPath);
    std::error_code error;
    std::filesystem::remove(part, error);
    return false;
}

bool HvDbDatahttp::openSlice(const wchar_t* path) {
    if (!copyBounded(mSlicePath, kPathCapacity, path)) return false;
    mSliceFile = createPart(mSlicePath, mSlicePart);
    if (!mSliceFile) return false;
    mSliceFiler->controller()->mFile = mSliceFile;
    mSliceFiler->resetFilerStatus();
    mSliceFiler->clearWriteFailure();
    mSliceFiler->resetWrittenBytes();
    return true;
}

long HvDbDatahttp::currentSliceSize() const {
    if (!mSliceFile) return 0;
    // A slice holds only records, written through the slice filer: its count
    // is the size, without asking the file (flushing, or telling its
    // position, would cost a system call for every record).
    return static_cast<long>(mSliceFiler->writtenBytes());
}

bool HvDbDatahttp::finishSlice() {
    if (!mSliceFile) return true;
    mSliceFiler->controller()->mFile = nullptr;
    const bool written = !mSliceFiler->writeFailed() && std::ferror(mSliceFile) == 0;
    const bool closed = std::fclose(mSliceFile) == 0;
    mSliceFile = nullptr;
    mSliceFiler->clearWriteFailure();
    const std::filesystem::path part = std::exchange(mSlicePart, {});
    if (!written || !closed) {
        std::error_code error;
        std::filesystem::remove(part, error);
        return false;
    }
    if (!renameInto(part, mSlicePath)) return false;
    InsertThingsTIndexFile(mSlicePath);
    return true;
}

void HvDbDatahttp::discardSlice() {
    if (!mSliceFile) return;
    mSliceFiler->controller()->mFile = nullptr;
    std::fclose(mSliceFile);
    mSliceFile = nullptr;
    std::error_code error;
    std::filesystem::remove(std::exchange(mSlicePart, {}), error);
}

Vand::ErrorStatus HvDbDatahttp::SaveEntity(const IdArray& ids) {
    if (ids.isEmpty()) return Vand::eOk;
    wchar_t path[kPathCapacity];
    if (!formatPath(path, L"%ls%ls%d%ls", mSaveFolder, L"RkHc_hvb_", mGroup, L".hvbx") || !openSlice(path)) {
        return Vand::eCannotOpenFile;
    }
    Vand::ErrorStatus status = Vand::eOk;
    // The next continuation file is opened when a record needs it, so that a
    // group never ends with an empty file.
    auto openContinuation = [&]() {
        const bool formed =
            formatPath(path, L"%ls%ls%d-%d%ls", mSaveFolder, L"RkHc_hvb_", mGroup, mFileNumber, L".hvbx");
        ++mFileNumber;
        return formed && openSlice(path);
    };
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* entity = openForRead(ids[i]);
        if (!entity) continue;
        HvRxClass* classRecord = entity->isA();
        const long length = mSliceFiler->GetObjectDataLength(entity);
        const long size = currentSliceSize();
        if (mSliceFile && size + length > mSliceMaximum && size > 0) {
            if (!finishSlice()) {
                status = kContinuationFailed;
                break;
            }
        }
        if (!mSliceFile && !openContinuation()) {
            status = kContinuationFailed;
            break;
        }
        mSliceFiler->writeString(classRecord ? classRecord->name() : L"");
        mSliceFiler->writeObjectDataLength(entity);
        mSliceFiler->writeObjectData(entity);
        if (currentSliceSize() >= mSliceMaximum && !finishSlice()) {
            status = kContinuationFailed;
            break;
        }
    }
    // The file being written is finished when it holds records, whatever
    // the trailing ids were; an empty one is not kept.
    if (mSliceFile) {
        if (currentSliceSize() > 0) {
            if (!finishSlice() && status == Vand::eOk) status = kContinuationFailed;
        } else {
            discardSlice();
        }
    }
    mFileNumber = 0;
    ++mGroup;
    return status;
}

bool HvDbDatahttp::SaveConFigFile(const wchar_t* name) {
    wchar_t path[kPathCapacity];
    if (!formatPath(path, L"%ls%ls%ls", mSaveFolder, name ? name : L"RkHc_MAIN_", L".hvbx")) return false;
    return SaveConFigFilePath(path);
}

bool HvDbDatahttp::SaveConFigFilePath(const wchar_t* path) {
    if (!path || !mDatabase) return false;
    if (!copyBounded(mMainPath, kPathCapacity, path)) return false;
    if (mDatabase->SaveConFigFile(mMainPath) != Vand::eOk) return false;
    InsertThingsTIndexFile(mMainPath);
    return true;
}

Vand::ErrorStatus HvDbDatahttp::readIndexEntries(const std::wstring& indexPath, std::vector<std::wstring>& entries) {
    HvDbReadReport& report = mDatabase->ImpDatabase()->mReadReport;
    FILE* file = openFile(indexPath, "rb");
    if (!file) {
        if (report.problem.empty()) report.problem = L"无法打开索引文件";
        return Vand::eInvalidInput;
    }
    RkDbHvbFiler& filer = *mIndexFiler;
    filer.controller()->mFile = file;
    filer.resetFilerStatus();
    filer.beginRead();
    std::wstring header;
    HvDbModelFile::readHeaderText(filer, header);
    Vand::ErrorStatus status = Vand::eOk;
    if (filer.filerStatus() != Vand::eOk) {
        report.problem = L"索引文件的文件头不完整";
        report.offset = 0;
        status = Vand::eInvalidInput;
    }
    while (status == Vand::eOk && filer.remainingBytes() > 0) {
        const int64_t start = filer.tell();
        std::wstring entry;
        filer.readString(entry, kMaxEntryLength);
        if (filer.filerStatus() != Vand::eOk) {
            report.problem = L"索引文件的第 " + std::to_wstring(entries.size() + 1) + L" 项不完整，或其长度超出了文件";
            report.offset = start;
            status = Vand::eInvalidInput;
            break;
        }
        entries.push_back(std::move(entry));
    }
    filer.endRead();
    filer.controller()->mFile = nullptr;
    filer.resetFilerStatus();
    std::fclose(file);
    return status;
}

Vand::ErrorStatus HvDbDatahttp::readListedFile(const std::wstring& folder, const std::wstring& entry,
                                               bool& mainFileRead) {
    HvDbImpDatabase& db = *mDatabase->ImpDatabase();
    HvDbReadReport& report = db.mReadReport;
    auto skip = [&report, &entry](const wchar_t* reason) {
        report.skippedFiles.push_back({entry, reason});
        return Vand::eOk;
    };
    if (!isPlainFileName(entry)) return skip(L"不是索引文件所在文件夹中的文件名，没有读取");
    const std::wstring listed = folder + entry;
    if (listed.size() >= kPathCapacity) return skip(L"路径过长，没有读取");
    std::error_code error;
    if (!std::filesystem::exists(fileSystemPath(listed), error) && !error) return skip(L"找不到该文件");

    // A listed file that is there is read whole, or the model is refused.
    // The writer lists a file only once it holds something: one that is
    // empty was cut short, and read as an empty slice it would drop its
    // entities without a word.
    if (std::filesystem::is_regular_file(fileSystemPath(listed), error) &&
        std::filesystem::file_size(fileSystemPath(listed), error) == 0 && !error) {
        report.problem = L"该文件为空，文件不完整";
        report.file = entry;
        return Vand::eInvalidInput;
    }
    std::wstring header;
    Vand::ErrorStatus status = HvDbModelFile::readHeader(listed, header);
    if (status == Vand::eInvalidInput && report.problem.empty()) {
        report.problem = L"该文件的文件头已损坏";
        report.offset = 0;
    }
    if (status == Vand::eOk && header == HvDbModelFile::kMainHeader) {
        status = HvDbModelFile::readMain(db, listed, &mCamera);
        mainFileRead = status == Vand::eOk;
    } else if (status == Vand::eOk) {
        status = mBindWhileReading ? HvDbModelFile::readSliceBinding(db, listed) : ReadEntity(listed.c_str());
    }
    if (status != Vand::eOk) {
        if (report.problem.empty()) report.problem = L"无法打开该文件";
        report.file = entry;
    }
    return status;
}

Vand::ErrorStatus HvDbDatahttp::readEntries(const std::wstring& folder, const std::vector<std::wstring>& entries,
                                           size_t from, size_t to, std::set<std::wstring>& listed,
                                           bool& mainFileRead) {
    // A file the index lists again is read once: read twice, its entities
    // would come into the model twice, under the same ids.
    for (size_t i = from; i < to; ++i) {
        const std::wstring& entry = entries[i];
        if (!listed.insert(entry).second) {
            mDatabase->ImpDatabase()->mReadReport.skippedFiles.push_back({entry, L"索引中已列出该文件，没有再次读取"});
            continue;
        }
        const Vand::ErrorStatus status = readListedFile(folder, entry, mainFileRead);
        if (status != Vand::eOk) return status;
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatahttp::refuseWithoutMainFile() {
    // Without the main file no entity has a block record to join: what was
    // read is no model, and opening it would only replace the user's.
    HvDbReadReport& report = mDatabase->ImpDatabase()->mReadReport;
    report.problem = L"索引所列的文件中没有模型的主文件";
    if (!report.skippedFiles.empty()) {
        report.problem += L"（缺失或没有读取的文件：";
        for (size_t i = 0; i < report.skippedFiles.size() && i < 5; ++i) {
            report.problem += (i ? L"、" : L"") + report.skippedFiles[i].name;
        }
        report.problem += report.skippedFiles.size() > 5 ? L"……）" : L"）";
    }
    return Vand::eInvalidInput;
}

Vand::ErrorStatus HvDbDatahttp::ReadIndexFile(const wchar_t* path) {
    if (!path || !mIndexFiler || !mDatabase) return Vand::eInvalidInput;
    const std::wstring indexPath(path);
    std::vector<std::wstring> entries;
    Vand::ErrorStatus status = readIndexEntries(indexPath, entries);
    if (status != Vand::eOk) return status;
    bool mainFileRead = false;
    std::set<std::wstring> listed;
    status = readEntries(folderOf(indexPath), entries, 0, entries.size(), listed, mainFileRead);
    if (status != Vand::eOk) return status;
    return mainFileRead ? Vand::eOk : refuseWithoutMainFile();
}

bool HvDbDatahttp::listsMainFile(const std::wstring& folder, const std::wstring& entry) const {
    if (!isPlainFileName(entry)) return false;
    const std::wstring listed = folder + entry;
    if (listed.size() >= kPathCapacity) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileSystemPath(listed), error) || error) return false;
    std::wstring header;
    return HvDbModelFile::readHeader(listed, header) == Vand::eOk && header == HvDbModelFile::kMainHeader;
}

Vand::ErrorStatus HvDbDatahttp::readIndexBinding(const wchar_t* path, bool& bound) {
    bound = false;
    if (!path || !mIndexFiler || !mDatabase) return Vand::eInvalidInput;
    const std::wstring indexPath(path);
    std::vector<std::wstring> entries;
    Vand::ErrorStatus status = readIndexEntries(indexPath, entries);
    if (status != Vand::eOk) return status;
    const std::wstring folder = folderOf(indexPath);

    // The main file: the one listed file (its first listing) that begins as one.
    size_t mainAt = entries.size();
    {
        std::set<std::wstring> seen;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!seen.insert(entries[i]).second || !listsMainFile(folder, entries[i])) continue;
            if (mainAt != entries.size()) {
                mainAt = entries.size();
                break;
            }
            mainAt = i;
        }
    }
    bool mainFileRead = false;
    std::set<std::wstring> listed;
    if (mainAt == entries.size()) {
        status = readEntries(folder, entries, 0, entries.size(), listed, mainFileRead);
        if (status != Vand::eOk) return status;
        return mainFileRead ? Vand::eOk : refuseWithoutMainFile();
    }

    HvDbReadReport& report = mDatabase->ImpDatabase()->mReadReport;
    const HvDbReadReport before = report;
    status = readListedFile(folder, entries[mainAt], mainFileRead);
    if (status != Vand::eOk || !mainFileRead) {
        // The main file did not read. Read in index order, the files listed
        // before it would have been read first: the first of them that is
        // damaged is the one reported, as ReadIndexFile reports it.
        const HvDbReadReport mainFailure = report;
        report = before;
        bool earlierMain = false;
        const Vand::ErrorStatus earlier = readEntries(folder, entries, 0, mainAt, listed, earlierMain);
        if (earlier != Vand::eOk) return earlier;
        if (status == Vand::eOk) {
            // Passed over after all (it went away meanwhile): the rest is read as the index lists it.
            status = readEntries(folder, entries, mainAt, entries.size(), listed, mainFileRead);
            if (status != Vand::eOk) return status;
            return mainFileRead ? Vand::eOk : refuseWithoutMainFile();
        }
        report.problem = mainFailure.problem;
        report.offset = mainFailure.offset;
        report.file = mainFailure.file;
        return status;
    }

    // The slices, in index order, each entity bound as it is read.
    struct Binding {
        explicit Binding(bool& flag) : mFlag(flag) { mFlag = true; }
        ~Binding() { mFlag = false; }
        bool& mFlag;
    } binding(mBindWhileReading);
    bound = true;
    listed.insert(entries[mainAt]);
    status = readEntries(folder, entries, 0, mainAt, listed, mainFileRead);
    if (status != Vand::eOk) return status;
    return readEntries(folder, entries, mainAt + 1, entries.size(), listed, mainFileRead);
}

Vand::ErrorStatus HvDbDatahttp::ReadConFigFile(const wchar_t* path) {
    if (!mDatabase) return Vand::eInvalidInput;
    return mDatabase->ReadConFigFile(path);
}

Vand::ErrorStatus HvDbDatahttp::ReadEntity(const wchar_t* path) {
    if (!mSliceFiler || !mDatabase) return Vand::eInvalidInput;
    if (!path) return Vand::eCannotOpenFile;
    return HvDbModelFile::readSlice(*mDatabase->ImpDatabase(), path, *this);
}

bool HvDbDatahttp::showCamera() const { return HvDbModelFile::showCamera(mCamera); }

void HvDbDatahttp::discardEntities() {
    for (int32_t i = 0; i < length(); ++i) delete at(i);
    removeAll();
}

Vand::ErrorStatus HvDbDatahttp::relevance() {
    if (!mDatabase) return Vand::eInvalidInput;
    // Slices are read before the main file that holds the block records; an
    // entity whose owner record did not arrive would belong to nobody, so it
    // is dropped rather than handed over. The others are bound as the
    // database's relevance(array) binds them, in the same visit: the pass
    // meets each of hundreds of thousands of entities that lie in no cache
    // any more once, not once to look its owner up and again to bind it.
    HvDbImpDatabase& db = *mDatabase->ImpDatabase();
    // The block table is held open for read while the entities look their owners up in it.
    HvDbBlockTable* blocks = nullptr;
    if (mDatabase->getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) blocks = nullptr;
    // The entities bound stay in the list, in their order, each moved down
    // over the places of the ones dropped before it: no second list of
    // hundreds of thousands of places is made, in memory new to the read,
    // and copied back.
    const int32_t count = length();
    int32_t kept = 0;
    {
        HvDbImpDatabase::ReadEntitiesExpected expected(db, count);
        for (int32_t i = 0; i < count; ++i) {
            hvdbPrefetchObjectsAhead(i, count, [this](int32_t k) { return at(k); });
            RkDbEntity* entity = at(i);
            if (entity && db.takeReadEntity(entity)) setAt(kept++, entity);
        }
    }
    if (blocks) blocks->close();
    setLength(kept);
    return isEmpty() ? Vand::eInvalidInput : Vand::eOk;
}

Vand::ErrorStatus hvdbReadSlicedModel(HvDbDatabase* database, const wchar_t* path) {
    if (!database) return Vand::eInvalidInput;
    HvDbDatahttp model;
    model.SetOperDatabase(database);
    // The slices are read one after the other: a pool's block made ahead
    // while one is read is kept for the next, and given back at the end.
    Vand::ErrorStatus status = Vand::eOk;
    bool bound = false;
    {
        DbRecordPool::SpareUse spares;
        // One thread inflates ahead of every slice in turn.
        HvbInflateAhead::ReadsInARow inARow;
        status = model.readIndexBinding(path, bound);
    }
    // A model that was not read whole is refused whole, and the view keeps
    // its camera: what the array holds was bound to nothing, and what was
    // bound while reading goes with the model read, which the database
    // drops.
    if (status != Vand::eOk) {
        model.discardEntities();
        return status;
    }
    if (!bound) model.relevance();
    const bool cameraTaken = model.showCamera();
    if (HvDbImpDatabase* imp = database->ImpDatabase()) imp->mReadReport.cameraTaken = cameraTaken;
    return Vand::eOk;
}
