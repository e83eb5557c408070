#include "database/filer/HvDbModelFile.h"

#include "database/DbArrayGrowth.h"
#include "database/DbClassCreate.h"
#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseServices.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbEntity.h"
#include "database/RkDbImpObject.h"
#include "database/RkGsUtils.h"
#include "database/RkGsView.h"
#include "database/filer/HvbFileWriter.h"
#include "database/filer/RkDbHvbFiler.h"
#include "geometry/RkGeVector.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <cstdio>
#include <vector>

namespace {

// Bytes of the view points and of what follows them, by view kind.
constexpr int64_t kPointBytes = 24;

int64_t viewPointBytes(int16_t kind) {
    if (kind == 1) return 3 * kPointBytes;
    if (kind == 2 || kind == 3) return 4 * kPointBytes;
    return 0;
}

int64_t viewTailBytes(int16_t kind) { return (kind == 3 ? 12 : 0) + 4; }

std::filesystem::path filePathOf(const std::wstring& path) {
    return platform::pathFromText(platform::wideToUtf8(path));
}

FILE* openForReading(const std::wstring& path) {
    if (path.empty()) return nullptr;
    return std::fopen(filePathOf(path).c_str(), "rb");
}

// Hands the open file to the filer for the duration of one read, which the
// filer reads buffered, and closes it afterwards.
class FileSession {
public:
    FileSession(RkDbHvbFiler& filer, FILE* file) : mFiler(filer), mFile(file) {
        mFiler.controller()->mFile = file;
        mFiler.resetFilerStatus();
        mFiler.beginRead();
    }
    ~FileSession() {
        mFiler.endRead();
        mFiler.controller()->mFile = nullptr;
        if (mFile) std::fclose(mFile);
        mFiler.resetFilerStatus();
    }
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;
    bool ended() const { return mFiler.filerStatus() != Vand::eOk; }

private:
    RkDbHvbFiler& mFiler;
    FILE* mFile;
};

// Moves over `count` bytes; false (and the filer failed) when the file does not hold them.
bool skipBytes(RkDbHvbFiler& filer, int64_t count) {
    int64_t remaining = filer.remainingBytes();
    if (count < 0 || (remaining >= 0 && count > remaining)) {
        filer.setFilerStatus(Vand::eInvalidInput);
        return false;
    }
    filer.seek(static_cast<int32_t>(count), 1);
    return true;
}

// Skips the data of a record whose class is not read. eOk, eNewerVersion for
// a record version that cannot be skipped, eInvalidInput when the file ends.
Vand::ErrorStatus skipRecordData(RkDbHvbFiler& filer, bool compressed, int32_t length) {
    if (!compressed) return skipBytes(filer, length) ? Vand::eOk : Vand::eInvalidInput;
    int16_t version = 0;
    filer.readInt16(&version);
    if (filer.filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    int16_t reserved = 0;
    int32_t compressedLength = -1;
    if (version == 2) {
        filer.readInt32(&compressedLength);
        if (filer.filerStatus() != Vand::eOk || !skipBytes(filer, compressedLength)) return Vand::eInvalidInput;
        return Vand::eOk;
    }
    if (version == 1) {
        filer.readInt16(&reserved);
        filer.readInt16(&reserved);
        filer.readInt32(&compressedLength);
        if (filer.filerStatus() != Vand::eOk || !skipBytes(filer, compressedLength)) return Vand::eInvalidInput;
        filer.readInt16(&reserved);
        filer.readInt16(&reserved);
        return filer.filerStatus() == Vand::eOk ? Vand::eOk : Vand::eInvalidInput;
    }
    return Vand::eNewerVersion;
}

// Files the entity in from its record. eNewerVersion only for a record
// version word that is neither 1 nor 2 (only that word is read).
Vand::ErrorStatus readRecordData(RkDbHvbFiler& filer, bool compressed, RkDbEntity* entity, int32_t length,
                                 bool& badRecordVersion) {
    badRecordVersion = false;
    if (!compressed) return filer.readObjectData(entity, length);
    int16_t version = 0;
    filer.readInt16(&version);
    if (filer.filerStatus() != Vand::eOk) return Vand::eInvalidInput;
    if (version == 2) return filer.readCompressObjectData1(entity, length);
    if (version == 1) return filer.readCompressObjectData(entity, length);
    badRecordVersion = true;
    return Vand::eNewerVersion;
}

// The bytes that the filer writes for `text`: the uint64 count of UTF-16
// units with the terminating NUL, then the units, little-endian.
std::vector<uint8_t> filedStringBytes(const std::wstring& text) {
    const std::u16string units = platform::wideToUtf16(text);
    const uint64_t count = static_cast<uint64_t>(units.size()) + 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + 2 * count);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// What the records of one file share: the entity classes met so far and the
// buffer of the class name.
//
// A model's records name a few classes over and over, each written the same
// way, so the bytes of the names met are kept with their classes: a record
// whose name has exactly those bytes is of that class, without decoding the
// name and looking it up. The bytes are the filer's own encoding of the name
// read, which reads back as exactly that name; a name filed otherwise (a
// longer count, text after a NUL) is read and looked up each time.
struct RecordReader {
    // The most names whose bytes are kept.
    static constexpr size_t kKnownNames = 32;

    explicit RecordReader(HvRxDictionary* classes) : entityClasses(classes) {}

    // Consumes the next record's class name when its bytes are those of a
    // name met before and answers its class; null (nothing consumed) otherwise.
    HvRxClass* skipKnownName(RkDbHvbFiler& filer) const {
        for (const KnownName& known : knownNames) {
            if (filer.skipIfNext(known.bytes.data(), known.bytes.size())) return known.classRecord;
        }
        return nullptr;
    }

    // The entity class of the name read into `name`, kept for later records; null when there is none.
    HvRxClass* lookUpName() {
        HvRxClass* classRecord = entityClasses.classOf(name);
        if (classRecord && knownNames.size() < kKnownNames) knownNames.push_back({filedStringBytes(name), classRecord});
        return classRecord;
    }

    struct KnownName {
        std::vector<uint8_t> bytes;
        HvRxClass* classRecord;
    };

    DerivedClassCache<RkDbEntity> entityClasses;
    std::wstring name;
    std::vector<KnownName> knownNames;
};

// Reads one record: class name, data length and data. `entity` is the entity
// read, for the database; null when the filer failed before the data, when the
// class is no registered entity class (its data is skipped) or when the
// entity could not be filed in. eNewerVersion for a record version that can be
// neither read nor skipped: the rest of the file cannot be followed.
Vand::ErrorStatus readRecord(HvDbImpDatabase& db, RkDbHvbFiler& filer, RecordReader& reader, bool compressed,
                             RkDbEntity*& entity) {
    entity = nullptr;
    HvRxClass* known = reader.skipKnownName(filer);
    if (!known) filer.readString(reader.name, HvDbModelFile::kMaxClassNameLength);
    int32_t length = 0;
    filer.readObjectDataLength(&length);
    if (filer.filerStatus() != Vand::eOk) return Vand::eOk;

    RkDbEntity* read = DerivedClassCache<RkDbEntity>::make(known ? known : reader.lookUpName());
    if (!read) {
        Vand::ErrorStatus skipped = skipRecordData(filer, compressed, length);
        return skipped == Vand::eNewerVersion ? skipped : Vand::eOk;
    }
    read->ImpObject()->mDatabase = db.mDatabase;
    bool badRecordVersion = false;
    if (readRecordData(filer, compressed, read, length, badRecordVersion) != Vand::eOk) {
        delete read;
        return badRecordVersion ? Vand::eNewerVersion : Vand::eOk;
    }
    entity = read;
    return Vand::eOk;
}

RkGsUtils* graphicsUtilities(const HvDbImpDatabase& db) {
    if (db.mGsUtils) return db.mGsUtils;
    HvDbDatabase* working = dbHostApplicationServices()->workingDatabase();
    return working ? working->gsUtil() : nullptr;
}

RkGsView* currentView() {
    auto provider = hvdbDatabaseServices().currentView;
    return provider ? provider() : nullptr;
}

Vand::ErrorStatus readHeaderWords(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    int16_t formatVersion = 0;
    filer.readInt16(&formatVersion);
    if (formatVersion != 1) return filer.filerStatus();
    int16_t textPresent = 0;
    filer.readInt16(&textPresent);
    if (textPresent == 1) {
        std::wstring text;
        filer.readString(text, HvDbModelFile::kMaxHeaderLength);
        if (filer.filerStatus() == Vand::eOk) db.mCompressed = text == HvDbModelFile::kCompressedText;
    }
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    int16_t graphicsVersionPresent = 0;
    filer.readInt16(&graphicsVersionPresent);
    RkGsUtils* utils = graphicsUtilities(db);
    if (graphicsVersionPresent == 1) {
        filer.readInt16(&ignored);
        if (utils) utils->SetFileVersion(1);
    } else if (utils) {
        utils->SetFileVersion(0);
    }
    filer.readInt16(&ignored);
    return filer.filerStatus();
}

// Reads the four tables and the dictionary. eOk also when the file ends
// early; a table that cannot be read answers its status.
Vand::ErrorStatus readTablesSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    RkDbObject* tables[] = {db.mBlockTable, db.mLayerTable, db.mTextureTable, db.mMaterialTextureTable};
    for (RkDbObject* table : tables) {
        if (filer.filerStatus() != Vand::eOk) return Vand::eOk;
        Vand::ErrorStatus status = table->fileInFields(&filer);
        if (status != Vand::eOk && filer.filerStatus() == Vand::eOk) return status;
    }
    int16_t dictionaryPresent = 0;
    filer.readInt16(&dictionaryPresent);
    if (dictionaryPresent == 1 && filer.filerStatus() == Vand::eOk) {
        Vand::ErrorStatus status = db.mDictionary->fileInFields(&filer);
        if (status != Vand::eOk && filer.filerStatus() == Vand::eOk) return status;
    }
    for (int i = 0; i < 6; ++i) filer.readInt16(&ignored);
    return Vand::eOk;
}

Vand::ErrorStatus readObjectSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    uint16_t count = 0;
    filer.readUInt16(&count);
    db.mApproxNumObjects = count;
    if (db.mCompressed && count > 1) filer.inflateAhead(count);
    RecordReader reader(classes);
    for (uint32_t i = 0; i < count && filer.filerStatus() == Vand::eOk; ++i) {
        RkDbEntity* entity = nullptr;
        if (readRecord(db, filer, reader, db.mCompressed, entity) == Vand::eNewerVersion) return Vand::eNewerVersion;
        if (!entity) continue;
        db.entityAppended(entity, entity);
        entity->relevance(db.mDatabase);
    }
    return Vand::eOk;
}

void readViewSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    RkGePoint minimum;
    RkGePoint maximum;
    filer.readPoint3d(&minimum);
    filer.readPoint3d(&maximum);
    if (filer.filerStatus() != Vand::eOk) return;
    db.mExtents.set(minimum, maximum);
    int16_t kind = 0;
    filer.readInt16(&kind);
    if (filer.filerStatus() != Vand::eOk) return;

    // The points carry no marker: they are there when the bytes that remain
    // hold them and the fields after them.
    const int64_t pointBytes = viewPointBytes(kind);
    const int64_t remaining = filer.remainingBytes();
    if (pointBytes > 0 && remaining >= pointBytes + viewTailBytes(kind)) {
        RkGePoint eye;
        RkGePoint target;
        RkGePoint up;
        RkGePoint centre;
        filer.readPoint3d(&eye);
        filer.readPoint3d(&target);
        filer.readPoint3d(&up);
        if (kind != 1) filer.readPoint3d(&centre);
        if (RkGsView* view = currentView()) {
            if (kind != 1) view->setViewCentre(centre);
            view->setView(eye, target, RkGeVector(up.x, up.y, up.z), 0.0, 0.0, 0);
        }
    }
    if (kind == 3) {
        filer.readObjectId(&db.mMainLight);
        filer.readObjectId(&db.mFillLight);
        filer.readObjectId(&db.mBackLight);
    }
    int32_t counter = 0;
    filer.readInt32(&counter);
    if (filer.filerStatus() == Vand::eOk) db.mIdCounter = counter;
}

void writeHeader(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    filer.writeString(HvDbModelFile::kHeader);
    filer.writeInt16(1);
    filer.writeInt16(1);
    filer.writeString(db.mCompressed ? HvDbModelFile::kCompressedText : HvDbModelFile::kUncompressedText);
    filer.writeInt16(0);
    filer.writeInt16(1);
    filer.writeInt16(1);
    filer.writeInt16(0);
}

void writeTablesSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    filer.writeInt16(0);
    db.mBlockTable->fileOutFields(&filer);
    db.mLayerTable->fileOutFields(&filer);
    db.mTextureTable->fileOutFields(&filer);
    db.mMaterialTextureTable->fileOutFields(&filer);
    filer.writeInt16(1);
    db.mDictionary->fileOutFields(&filer);
    for (int i = 0; i < 6; ++i) filer.writeInt16(0);
}

bool writeObjectSection(HvDbImpDatabase& db, RkDbHvbFiler& filer, uint16_t count) {
    filer.writeInt16(0);
    filer.writeUInt16(count);
    for (int32_t i = 0; i < db.mEntities.length(); ++i) {
        RkDbEntity* entity = db.mEntities[i];
        if (!entity || entity->isErased()) continue;
        HvRxClass* classRecord = entity->isA();
        filer.writeString(classRecord ? classRecord->name() : L"");
        filer.writeObjectDataLength(entity);
        if (filer.writeObjectData(entity) != Vand::eOk) return false;
        db.objectSaved(entity);
    }
    return true;
}

void writeViewSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    db.mDatabase->updateExt();
    filer.writePoint3d(db.mExtents.minPoint());
    filer.writePoint3d(db.mExtents.maxPoint());
    filer.writeInt16(3);
    if (RkGsView* view = currentView()) {
        RkGePoint eye;
        RkGePoint target;
        RkGeVector up;
        RkGePoint centre;
        view->eye(eye);
        view->target(target);
        view->upVector(up);
        view->viewCentre(centre);
        filer.writePoint3d(eye);
        filer.writePoint3d(target);
        filer.writePoint3d(RkGePoint(up.x, up.y, up.z));
        filer.writePoint3d(centre);
    }
    filer.writeObjectId(db.mMainLight);
    filer.writeObjectId(db.mFillLight);
    filer.writeObjectId(db.mBackLight);
    filer.writeInt32(db.mIdCounter);
}

// The tables and the dictionary that every model file holds.
bool hasContainers(const HvDbImpDatabase& db) {
    return db.mBlockTable && db.mLayerTable && db.mTextureTable && db.mMaterialTextureTable && db.mDictionary;
}

void markTablesSaved(HvDbImpDatabase& db) {
    db.mBlockTable->SavedAll(true);
    db.mLayerTable->SavedAll(true);
    db.mTextureTable->SavedAll(true);
    db.mMaterialTextureTable->SavedAll(true);
}

// Writes the whole file into memory through the database's filer with `body`
// (false when it failed) and only then replaces the file at `path`, so that a
// failed write leaves the old file as it was. eInvalidInput for any failure.
template <typename Body>
Vand::ErrorStatus writeThroughMemory(HvDbImpDatabase& db, const std::wstring& path, Body body) {
    return writeHvbFileReplacing(*db.mFiler, filePathOf(path), body) ? Vand::eOk : Vand::eInvalidInput;
}

}  // namespace

Vand::ErrorStatus HvDbModelFile::write(HvDbImpDatabase& db, const std::wstring& path) {
    db.mCompressed = true;
    if (path.empty() || !hasContainers(db)) return Vand::eInvalidInput;
    markTablesSaved(db);
    db.rebuildEntityList();
    int32_t count = 0;
    for (int32_t i = 0; i < db.mEntities.length(); ++i) {
        if (db.mEntities[i] && !db.mEntities[i]->isErased()) ++count;
    }
    // The file counts its records in 16 bits: a larger model cannot be written in one file.
    if (count > kMaxObjectCount) return Vand::eInvalidInput;

    return writeThroughMemory(db, path, [&db, count](RkDbHvbFiler& filer) {
        writeHeader(db, filer);
        writeTablesSection(db, filer);
        bool recordsWritten = writeObjectSection(db, filer, static_cast<uint16_t>(count));
        writeViewSection(db, filer);
        return recordsWritten;
    });
}

Vand::ErrorStatus HvDbModelFile::writeMain(HvDbImpDatabase& db, const std::wstring& path) {
    db.mCompressed = true;
    if (path.empty() || !hasContainers(db)) return Vand::eInvalidInput;
    return writeThroughMemory(db, path, [&db](RkDbHvbFiler& filer) {
        filer.writeString(kMainHeader);
        markTablesSaved(db);
        filer.writeInt16(1);
        filer.writeInt16(1);
        filer.writeString(kCompressedText);
        for (int i = 0; i < 3; ++i) filer.writeInt16(0);
        writeTablesSection(db, filer);
        filer.writeInt16(0);
        writeViewSection(db, filer);
        return true;
    });
}

Vand::ErrorStatus HvDbModelFile::readMain(HvDbImpDatabase& db, const std::wstring& path) {
    FILE* file = openForReading(path);
    if (!file) return Vand::eInvalidInput;
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    filer.readString(header, kMaxHeaderLength);
    if (header != kMainHeader) return Vand::eInvalidInput;
    int16_t formatVersion = 0;
    filer.readInt16(&formatVersion);
    if (formatVersion == 1) {
        int16_t textPresent = 0;
        filer.readInt16(&textPresent);
        if (textPresent == 1) {
            std::wstring text;
            filer.readString(text, kMaxHeaderLength);
            if (filer.filerStatus() == Vand::eOk) db.mCompressed = text == kCompressedText;
        }
        int16_t ignored = 0;
        for (int i = 0; i < 3; ++i) filer.readInt16(&ignored);
    }
    if (session.ended()) return Vand::eOk;
    Vand::ErrorStatus status = readTablesSection(db, filer);
    if (status != Vand::eOk || session.ended()) return Vand::eOk;
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    if (!session.ended()) readViewSection(db, filer);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbModelFile::readSlice(HvDbImpDatabase& db, const std::wstring& path,
                                           KtArray<RkDbEntity*>& entities) {
    FILE* file = openForReading(path);
    if (!file) return Vand::eCannotOpenFile;
    RkDbHvbFiler filer;
    FileSession session(filer, file);
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    // Slices are only ever written in the compressed record form, whatever
    // the database's own flag says at this moment.
    const bool compressed = true;
    filer.inflateAhead(UINT64_MAX);
    RecordReader reader(classes);
    while (filer.remainingBytes() > 0 && filer.filerStatus() == Vand::eOk) {
        RkDbEntity* entity = nullptr;
        if (readRecord(db, filer, reader, compressed, entity) == Vand::eNewerVersion) return Vand::eNewerVersion;
        if (!entity) continue;
        hvdbAppendGrowing(entities, entity);
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbModelFile::readHeader(const std::wstring& path, std::wstring& header) {
    header.clear();
    FILE* file = openForReading(path);
    if (!file) return Vand::eCannotOpenFile;
    RkDbHvbFiler filer;
    FileSession session(filer, file);
    filer.readString(header, kMaxHeaderLength);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbModelFile::readCurrent(HvDbImpDatabase& db, const std::wstring& path) {
    FILE* file = openForReading(path);
    if (!file) return Vand::eCannotOpenFile;
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    filer.readString(header, kMaxHeaderLength);
    if (header != kHeader) return Vand::eBadFileHeader;

    readHeaderWords(db, filer);
    if (session.ended()) return Vand::eOk;
    Vand::ErrorStatus status = readTablesSection(db, filer);
    if (status != Vand::eOk) return status;
    if (session.ended()) return Vand::eOk;
    status = readObjectSection(db, filer);
    if (status != Vand::eOk) return status;
    if (!session.ended()) readViewSection(db, filer);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbModelFile::readLegacy(HvDbImpDatabase& db, const std::wstring& path, bool inserting) {
    FILE* file = openForReading(path);
    if (!file) return Vand::eCannotOpenFile;
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    filer.readString(header, kMaxHeaderLength);
    if (header != kLegacyHeader) return Vand::eBadFileHeader;
    // The lists only point at objects that the tables and block records own:
    // they are emptied, never deleted through.
    if (!inserting) db.clearLists();
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;

    int32_t counter = 0;
    filer.readInt32(&counter);
    if (filer.filerStatus() == Vand::eOk) db.mIdCounter = counter;
    uint16_t count = 0;
    filer.readUInt16(&count);

    // The legacy format has no tables: its entities join "*Model3D", so that
    // the entity list and the next save keep them.
    db.createDefaultRecords();
    HvDbBlockTableRecord* model = nullptr;
    db.mBlockTable->getAt(L"*Model3D", model, KtDb::kForRead);

    for (uint32_t i = 0; i < count && filer.filerStatus() == Vand::eOk; ++i) {
        std::wstring name;
        filer.readString(name, kMaxClassNameLength);
        if (filer.filerStatus() != Vand::eOk) break;
        // A record has no length: one whose class is unknown or no entity cannot be passed over.
        RkDbEntity* entity = hvdbCreateDerived<RkDbEntity>(classes, name);
        if (!entity) return Vand::eUnregisteredClass;
        entity->ImpObject()->mDatabase = db.mDatabase;
        if (entity->fileIn(&filer) != Vand::eOk || filer.filerStatus() != Vand::eOk) {
            delete entity;
            break;
        }
        // An entity without an id of its own gets one, and is announced, as it joins "*Model3D".
        const bool announced = model && entity->objectId().isNull();
        if (!announced) db.entityAppended(entity, entity);
        if (model) {
            entity->ImpObject()->mOwnerId = model->objectId();
            model->appendDbEntity(entity);
        }
    }
    return Vand::eOk;
}
