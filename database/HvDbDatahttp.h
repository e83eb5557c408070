#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "database/filer/HvDbModelFile.h"
#include "runtime/KtArray.h"
#include "runtime/VandErrorStatus.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class HvDbDatabase;
class RkDbEntity;
class RkDbHvbFiler;

// A sliced model: the database split into slice files (".hvbx", object
// records only), one main file (tables, dictionary, view) and an index file
// that lists them by plain file name. The array holds the entities read from
// slices until relevance() hands them to the operating database.
class MUROVANTEX_API HvDbDatahttp : public KtArray<RkDbEntity*> {
public:
    // Identifiers own their stubs, so the array copies them as objects.
    using IdArray = KtArray<DbObjectId, KtArrayObjectCopyReallocator<DbObjectId>>;
    static constexpr const wchar_t* kIndexHeader = L"RKMUROVANTEX_INDEX VER01";
    // The result when a continuation slice file cannot be created.
    static constexpr Vand::ErrorStatus kContinuationFailed = static_cast<Vand::ErrorStatus>(45);
    // Field capacities in units, the terminating NUL included.
    static constexpr size_t kSaveFolderCapacity = 128;
    static constexpr size_t kPathCapacity = 256;

    HvDbDatahttp();
    // Deletes the two filers; the index file and the entities are not touched.
    ~HvDbDatahttp();
    HvDbDatahttp(const HvDbDatahttp&) = delete;
    HvDbDatahttp& operator=(const HvDbDatahttp&) = delete;

    void SetOperDatabase(HvDbDatabase* database) { mDatabase = database; }
    // Copies the save folder (ending with a separator); a folder longer than
    // the field holds is refused and leaves the folder empty (false then:
    // the files would be written relative to the working folder).
    bool SetSavePath(const wchar_t* folder);
    void SetCliceFileMax(long maximum) { mSliceMaximum = maximum; }

    // Creates the index file ("RkHc_Index_" when `name` is null) in the save
    // folder, writes its header and keeps it open for appending; false when
    // it cannot be created.
    bool initIndexFile(const wchar_t* name);
    // The same with the full path given; false for null.
    bool initIndexFilePath(const wchar_t* path);
    // Appends the file name (no folder) of `path` to the open index file.
    void InsertThingsTIndexFile(const wchar_t* path);
    // Writes the entities of `ids` as the next group of slices: 0, 44 when
    // the group's first file cannot be created, 45 when a later one cannot.
    Vand::ErrorStatus SaveEntity(const IdArray& ids);
    // Writes the main file ("RkHc_MAIN_" when `name` is null) and lists it;
    // false when it was not written.
    bool SaveConFigFile(const wchar_t* name);
    bool SaveConFigFilePath(const wchar_t* path);
    // Finishes the index file: it replaces an older one of that name only
    // now. False when no index was open or it could not be written whole
    // (no index file then takes its place).
    bool releaseIndexFile();

    // Reads the index at `path` and every file it lists, in index order.
    // 0 when the index and every listed file that is there were read whole
    // and one of them was the main file; listed files that are not there
    // (or are named outside the index's folder) are passed over and named
    // in the operating database's read report. Otherwise the status of the
    // refusal, with the cause, the file and the offset in the report: 3
    // without an operating database, for an index that cannot be opened or
    // is cut short, for a damaged main file or slice, or for no main file;
    // 44, 11 or 301 as the slice reader answers them. The entities read so
    // far stay in the array then (discardEntities).
    Vand::ErrorStatus ReadIndexFile(const wchar_t* path);
    // Reads a main file into the operating database: 0; 3 without one.
    Vand::ErrorStatus ReadConFigFile(const wchar_t* path);
    // Reads the records of one slice file into the array: 0, 3, 44, 11 or 301.
    Vand::ErrorStatus ReadEntity(const wchar_t* path);
    // Hands the array to the operating database; 3 without one. Entities
    // whose owner block record the main file did not bring are deleted and
    // counted as passed over in the read report.
    Vand::ErrorStatus relevance();
    // Deletes the entities of the array, which no database holds yet.
    void discardEntities();
    // Sets the current view to the camera of the main file read, when it
    // carried one: true when the view took it with its orbit centre.
    bool showCamera() const;

    long sliceMaximum() const { return mSliceMaximum; }
    int groupNumber() const { return mGroup; }

private:
    friend Vand::ErrorStatus hvdbReadSlicedModel(HvDbDatabase* database, const wchar_t* path);
    // Reads the model as ReadIndexFile does, with the same answers and
    // reports, and binds each slice's entities to the operating database as
    // they are read (`bound` true then, and the array stays empty): the main
    // file, which brings the block records, layers and materials the
    // entities are bound to, is read first, and the slices after it in index
    // order, the entities bound while they are at hand rather than in a pass
    // over all of them once every file has been read. An index that lists
    // no main file, or more than one, is read as ReadIndexFile reads it
    // (`bound` false: relevance() binds the array). The model is refused
    // whole, as with ReadIndexFile: what was bound goes with it.
    Vand::ErrorStatus readIndexBinding(const wchar_t* path, bool& bound);
    // Reads the listed files entries[from, to) in order, each once (`listed`
    // holds the names read or passed over so far), as ReadIndexFile does.
    Vand::ErrorStatus readEntries(const std::wstring& folder, const std::vector<std::wstring>& entries, size_t from,
                                  size_t to, std::set<std::wstring>& listed, bool& mainFileRead);
    // The refusal of an index read with no main file among the files it lists.
    Vand::ErrorStatus refuseWithoutMainFile();
    // Whether the listed file `entry` is there and begins as a main file.
    bool listsMainFile(const std::wstring& folder, const std::wstring& entry) const;
    // Reads the index's entries; 3 (reported) when it cannot be opened or is cut short.
    Vand::ErrorStatus readIndexEntries(const std::wstring& indexPath, std::vector<std::wstring>& entries);
    // Reads one listed file as the main file or a slice, by its header, or passes it over.
    Vand::ErrorStatus readListedFile(const std::wstring& folder, const std::wstring& entry, bool& mainFileRead);
    bool openSlice(const wchar_t* path);
    // Bytes of the slice being written, buffered ones included.
    long currentSliceSize() const;
    bool finishSlice();
    void discardSlice();

    HvDbDatabase* mDatabase = nullptr;
    RkDbHvbFiler* mIndexFiler;
    RkDbHvbFiler* mSliceFiler;
    long mSliceMaximum = 5120;
    int mGroup = 0;
    int mFileNumber = 0;
    wchar_t mSaveFolder[kSaveFolderCapacity] = {};
    wchar_t mSlicePath[kPathCapacity] = {};
    wchar_t mIndexPath[kPathCapacity] = {};
    wchar_t mMainPath[kPathCapacity] = {};
    FILE* mIndexFile = nullptr;
    FILE* mSliceFile = nullptr;
    // The unfinished index and slice files, renamed over their paths when done.
    std::filesystem::path mIndexPart;
    std::filesystem::path mSlicePart;
    // The camera of the main file read, set on the view once the whole model was read.
    HvDbModelFile::FiledCamera mCamera;
    // Set while readIndexBinding reads the slices: their entities are bound as they are read.
    bool mBindWhileReading = false;
};

// Reads the sliced model whose index is at `path` into `database` and binds
// what it read; the database's reader calls it through its services.
MUROVANTEX_API Vand::ErrorStatus hvdbReadSlicedModel(HvDbDatabase* database, const wchar_t* path);
