#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/VandErrorStatus.h"

#include "runtime/KtArray.h"

#include <cstdint>
#include <string>

class HvDbImpDatabase;
class RkDbEntity;
class RkDbFiler;
class RkDbHvbFiler;

// The model file (".hvb" and ".hvp"): the current "RKMUROVANTEX VER02" form
// with its header words, tables section, object records and view section,
// and the legacy "RKMUROVANTEX VER01" form, which is only read. The database
// writes and reads through these functions with its own filer.
class MUROVANTEX_API HvDbModelFile {
public:
    static constexpr const wchar_t* kHeader = L"RKMUROVANTEX VER02";
    static constexpr const wchar_t* kLegacyHeader = L"RKMUROVANTEX VER01";
    static constexpr const wchar_t* kIndexHeader = L"RKMUROVANTEX_INDEX VER01";
    static constexpr const wchar_t* kMainHeader = L"RKMUROVANTEX_MAIN VER01";
    static constexpr const wchar_t* kCompressedText = L"CompressFlags:YES";
    static constexpr const wchar_t* kUncompressedText = L"CompressFlags:NO";
    // The longest header and compression text read, in characters.
    static constexpr size_t kMaxHeaderLength = 31;
    // The block of the file that readHeader reads: the longest header, its
    // length and its UTF-16 units, many times over.
    static constexpr size_t kHeaderBlockBytes = 4096;
    // The longest class name read, in characters.
    static constexpr size_t kMaxClassNameLength = 127;
    // The most object records one file can count.
    static constexpr int32_t kMaxObjectCount = 65535;

    // Writes the database's model file to `path`: the bytes are made in
    // memory and replace the file only when all of them were written. 0; 3
    // when the file cannot be written or the model has more entities than
    // the file can count (the old file stays either way).
    static Vand::ErrorStatus write(HvDbImpDatabase& db, const std::wstring& path);
    // The first string of the file (at most kMaxHeaderLength characters):
    // eOk (an empty header for a file too short to hold one), eCannotOpenFile,
    // or eInvalidInput when the string's count is more than a header holds
    // (readHeaderText): the file is damaged.
    static Vand::ErrorStatus readHeader(const std::wstring& path, std::wstring& header);
    // Reads a header or compression text where the filer stands: its count
    // (the characters and the NUL) is at most kMaxHeaderLength + 1. A larger
    // count is damage, whatever the bytes left could hold: nothing more is
    // read, `text` is left empty, the filer fails with eInvalidInput and the
    // answer is false. A file ending within the text fails the filer as any
    // string does (the answer is true).
    static bool readHeaderText(RkDbFiler& filer, std::wstring& text);
    // Reads a current-format file into the database, whose tables are new
    // and empty. 0 only when the whole file was read: every section and
    // record within the file, every compressed record inflating to its
    // announced length and the view section ending where the file ends.
    // Records of classes that are not registered, and entities that cannot
    // file their data in, are passed over and counted in the database's
    // read report. Otherwise 44 (cannot be opened, or no regular file), 37
    // (another header), 11, 301 (a record version it cannot follow, or the
    // status of a table that cannot be read) or 3 for a damaged file; the
    // report names the cause and the database holds a part of the file,
    // which the caller discards.
    static Vand::ErrorStatus readCurrent(HvDbImpDatabase& db, const std::wstring& path);
    // Reads a legacy file, as readCurrent: 0 only when every entity was
    // filed in and the file ends after the last; 44, 37, 11, 35 for a class
    // that is unknown or no entity (the records have no length to pass it
    // over), or 3 for a damaged file.
    static Vand::ErrorStatus readLegacy(HvDbImpDatabase& db, const std::wstring& path, bool inserting);

    // The camera that a view section carries (eye, target, up and, for view
    // kinds 2 and 3, the centre), when it carries one.
    struct FiledCamera {
        bool present = false;
        bool withCentre = false;
        RkGePoint eye;
        RkGePoint target;
        RkGePoint up;
        RkGePoint centre;
    };
    // Sets the current graphics view (when there is one) to `camera`, when it
    // is present: true when the view took the camera and its orbit centre.
    static bool showCamera(const FiledCamera& camera);

    // Writes the main file of a sliced model (header words, tables section
    // and view section, no objects) through a temporary file: 0, or 3 when
    // the file cannot be written (the old file stays).
    static Vand::ErrorStatus writeMain(HvDbImpDatabase& db, const std::wstring& path);
    // Reads a main file into the database's tables and view: 0 only when the
    // whole file was read, its view section ending where the file ends; 3
    // when the file cannot be opened or has another header (nothing read
    // then, nothing reported), or 3 or a table's status for a damaged file
    // (the report names the cause; the tables hold a part of the file,
    // which the caller discards). The camera of the view section is set on
    // the current view, or kept in `camera` when it is given.
    static Vand::ErrorStatus readMain(HvDbImpDatabase& db, const std::wstring& path, FiledCamera* camera = nullptr);
    // Reads the object records of a slice file (no header, no count, always
    // the compressed record form) and appends the entities read to
    // `entities`: 0 when every record was read or passed over as in a model
    // file (counted in the database's read report); otherwise 44, 11, 301
    // for a record version it cannot follow, or 3 for a record that is cut
    // short, runs past the file's end or does not inflate to its length.
    // The report then names the record and its offset, and the entities
    // already appended stay in `entities` for the caller to discard.
    static Vand::ErrorStatus readSlice(HvDbImpDatabase& db, const std::wstring& path,
                                       KtArray<RkDbEntity*>& entities);
    // As readSlice, but each entity read is bound to the database at once
    // (HvDbImpDatabase::takeReadEntity), as the records of a model file are:
    // the main file, with the block records the entities join, has been read.
    static Vand::ErrorStatus readSliceBinding(HvDbImpDatabase& db, const std::wstring& path);

private:
    template <class Keep>
    static Vand::ErrorStatus readSliceRecords(HvDbImpDatabase& db, const std::wstring& path, Keep keep);
};
