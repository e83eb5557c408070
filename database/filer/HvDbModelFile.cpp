#include "database/filer/HvDbModelFile.h"

#include "database/DbArrayGrowth.h"
#include "database/DbClassCreate.h"
#include "database/DbHostApplicationServices.h"
#include "database/DbSceneDrawingHold.h"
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
#include "database/filer/HvDbReadReport.h"
#include "database/filer/HvbFileWriter.h"
#include "database/filer/RkDbHvbFiler.h"
#include "geometry/RkGeVector.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <cstdio>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <utility>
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

// The file for reading; null when it cannot be opened or is no regular
// file (a pipe or a device has no end to measure the sections against).
FILE* openForReading(const std::wstring& path) {
    if (path.empty()) return nullptr;
    std::error_code error;
    const std::filesystem::path file = filePathOf(path);
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    return std::fopen(file.c_str(), "rb");
}

// Records in the report why the file is refused and where (the first cause
// found is kept); answers `status`.
Vand::ErrorStatus refuse(HvDbReadReport& report, int64_t offset, Vand::ErrorStatus status, std::wstring problem) {
    if (report.problem.empty()) {
        report.problem = std::move(problem);
        report.offset = offset;
    }
    return status;
}

// The same, for damage found where the filer stands.
Vand::ErrorStatus refuseDamaged(HvDbReadReport& report, const RkDbHvbFiler& filer, std::wstring problem) {
    return refuse(report, filer.tell(), Vand::eInvalidInput, std::move(problem));
}

std::wstring numberText(int64_t value) { return std::to_wstring(value); }

// Hands the open file to the filer for the duration of one read, which the
// filer reads buffered (`blockBytes` at a time), and closes it afterwards.
class FileSession {
public:
    FileSession(RkDbHvbFiler& filer, FILE* file, size_t blockBytes = RkDbHvbFiler::kReadBlockBytes)
        : mFiler(filer), mFile(file) {
        mFiler.controller()->mFile = file;
        mFiler.resetFilerStatus();
        mFiler.beginRead(blockBytes);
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

// What became of one object record.
enum class RecordOutcome {
    // The entity was filed in.
    kRead,
    // No registered entity class has the record's name: its data was passed over.
    kUnknownClass,
    // The record is whole, but its entity could not file its data in
    // (a newer version of the entity, or data it does not take).
    kDropped,
    // The record's lengths do not fit the file.
    kFramingFault,
    // Its compressed bytes do not inflate to exactly its announced length.
    kInflateFault,
    // No memory for its data.
    kNoMemory,
    // A record version that can be neither read nor skipped.
    kNewerVersion,
};

// Why a record whose entity did not file in failed, from the filer's account of it.
RecordOutcome failedRecordOutcome(const RkDbHvbFiler& filer, bool badRecordVersion) {
    if (badRecordVersion) return RecordOutcome::kNewerVersion;
    if (filer.filerStatus() != Vand::eOk) return RecordOutcome::kFramingFault;
    switch (filer.lastRecordFault()) {
    case RkDbHvbFiler::RecordFault::kFraming:
        return RecordOutcome::kFramingFault;
    case RkDbHvbFiler::RecordFault::kInflate:
        return RecordOutcome::kInflateFault;
    case RkDbHvbFiler::RecordFault::kNoMemory:
        return RecordOutcome::kNoMemory;
    case RkDbHvbFiler::RecordFault::kNone:
        break;
    }
    return RecordOutcome::kDropped;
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

    // The class name of the record read last (for reports: decoded on demand).
    std::wstring currentName() const { return current ? std::wstring(current->name()) : name; }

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
    // The entity class of the record read last; null for a name of no entity class.
    HvRxClass* current = nullptr;
    std::vector<KnownName> knownNames;
};

// Reads one record: class name, data length and data. `entity` is the
// entity read (kRead only), for the database. A record of no registered
// entity class has its data passed over; after kFramingFault and
// kNewerVersion the rest of the file cannot be followed.
RecordOutcome readRecord(HvDbImpDatabase& db, RkDbHvbFiler& filer, RecordReader& reader, bool compressed,
                         RkDbEntity*& entity) {
    entity = nullptr;
    HvRxClass* known = reader.skipKnownName(filer);
    if (!known) filer.readString(reader.name, HvDbModelFile::kMaxClassNameLength);
    int32_t length = 0;
    filer.readObjectDataLength(&length);
    reader.current = nullptr;
    if (filer.filerStatus() != Vand::eOk) return RecordOutcome::kFramingFault;

    reader.current = known ? known : reader.lookUpName();
    RkDbEntity* read = DerivedClassCache<RkDbEntity>::make(reader.current);
    if (!read) {
        reader.current = nullptr;
        const Vand::ErrorStatus skipped = skipRecordData(filer, compressed, length);
        if (skipped == Vand::eNewerVersion) return RecordOutcome::kNewerVersion;
        return skipped == Vand::eOk ? RecordOutcome::kUnknownClass : RecordOutcome::kFramingFault;
    }
    read->ImpObject()->mDatabase = db.mDatabase;
    bool badRecordVersion = false;
    if (readRecordData(filer, compressed, read, length, badRecordVersion) == Vand::eOk) {
        entity = read;
        return RecordOutcome::kRead;
    }
    delete read;
    return failedRecordOutcome(filer, badRecordVersion);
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

// Reads the header words after the header text; eInvalidInput (reported)
// when the file ends among them.
Vand::ErrorStatus readHeaderWords(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    int16_t formatVersion = 0;
    filer.readInt16(&formatVersion);
    if (formatVersion == 1) {
        int16_t textPresent = 0;
        filer.readInt16(&textPresent);
        if (textPresent == 1) {
            std::wstring text;
            HvDbModelFile::readHeaderText(filer, text);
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
    }
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(db.mReadReport, filer, L"文件头不完整");
    return Vand::eOk;
}

// Files one table or the dictionary in: eOk, eInvalidInput (reported) when
// its data does not fit the file, or the status the object answers.
Vand::ErrorStatus readContainer(HvDbImpDatabase& db, RkDbHvbFiler& filer, RkDbObject* container,
                                const wchar_t* what) {
    const int64_t start = filer.tell();
    const Vand::ErrorStatus status = container->fileInFields(&filer);
    if (filer.filerStatus() != Vand::eOk) {
        return refuseDamaged(db.mReadReport, filer, std::wstring(what) + L"不完整或已损坏");
    }
    if (status != Vand::eOk) {
        return refuse(db.mReadReport, start, status,
                      std::wstring(what) + L"无法读取（错误代码 " + numberText(status) + L"）");
    }
    return Vand::eOk;
}

// Reads the four tables and the dictionary: eOk only when all of them were read whole.
Vand::ErrorStatus readTablesSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    const std::pair<RkDbObject*, const wchar_t*> tables[] = {{db.mBlockTable, L"块表"},
                                                             {db.mLayerTable, L"图层表"},
                                                             {db.mTextureTable, L"纹理表"},
                                                             {db.mMaterialTextureTable, L"材质纹理表"}};
    for (const auto& [table, what] : tables) {
        if (filer.filerStatus() != Vand::eOk) return refuseDamaged(db.mReadReport, filer, L"符号表段不完整");
        const Vand::ErrorStatus status = readContainer(db, filer, table, what);
        if (status != Vand::eOk) return status;
    }
    int16_t dictionaryPresent = 0;
    filer.readInt16(&dictionaryPresent);
    if (dictionaryPresent == 1 && filer.filerStatus() == Vand::eOk) {
        const Vand::ErrorStatus status = readContainer(db, filer, db.mDictionary, L"命名对象字典");
        if (status != Vand::eOk) return status;
    }
    for (int i = 0; i < 6; ++i) filer.readInt16(&ignored);
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(db.mReadReport, filer, L"符号表段不完整");
    return Vand::eOk;
}

// The report's account of a record that was passed over.
void notePassedOver(HvDbReadReport& report, RecordOutcome outcome, const std::wstring& className) {
    std::map<std::wstring, int32_t>& counts =
        outcome == RecordOutcome::kUnknownClass ? report.unknownClasses : report.droppedEntities;
    ++counts[className];
}

// The refusal of the file for a record that cannot be read; `count` is the
// number of records the file announces, 0 when it announces none.
Vand::ErrorStatus refuseRecord(HvDbReadReport& report, int64_t start, RecordOutcome outcome, uint32_t number,
                               uint32_t count, const std::wstring& className) {
    // A slice file does not count its records (count 0).
    const std::wstring which = L"第 " + numberText(number) + L" 个对象记录" +
                               (count > 0 ? L"（共 " + numberText(count) + L" 个）" : std::wstring());
    switch (outcome) {
    case RecordOutcome::kNewerVersion:
        return refuse(report, start, Vand::eNewerVersion, which + L"的格式版本无法识别");
    case RecordOutcome::kInflateFault:
        return refuse(report, start, Vand::eInvalidInput, which + L"（" + className + L"）的压缩数据已损坏");
    case RecordOutcome::kNoMemory:
        return refuse(report, start, Vand::eInvalidInput, L"内存不足，无法读入" + which);
    default:
        return refuse(report, start, Vand::eInvalidInput, which + L"不完整，或其长度超出了文件");
    }
}

// Reads record `number` (of `count`, 0 when the file announces none): an
// entity read goes to keep(entity), a record the format lets the reader pass
// over is counted in the report, and anything else refuses the file.
template <class Keep>
Vand::ErrorStatus takeRecord(HvDbImpDatabase& db, RkDbHvbFiler& filer, RecordReader& reader, bool compressed,
                             uint32_t number, uint32_t count, Keep keep) {
    const int64_t start = filer.tell();
    RkDbEntity* entity = nullptr;
    const RecordOutcome outcome = readRecord(db, filer, reader, compressed, entity);
    switch (outcome) {
    case RecordOutcome::kRead:
        keep(entity);
        return Vand::eOk;
    case RecordOutcome::kUnknownClass:
    case RecordOutcome::kDropped:
        notePassedOver(db.mReadReport, outcome, reader.currentName());
        return Vand::eOk;
    default:
        return refuseRecord(db.mReadReport, start, outcome, number, count, reader.currentName());
    }
}

// Reads the object records: eOk when every record was read or passed over
// as the format allows; otherwise the refusal (reported).
Vand::ErrorStatus readObjectSection(HvDbImpDatabase& db, RkDbHvbFiler& filer) {
    HvDbReadReport& report = db.mReadReport;
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return refuse(report, filer.tell(), Vand::eNoClassDictionary, L"没有已注册类的字典");
    uint16_t count = 0;
    filer.readUInt16(&count);
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(report, filer, L"对象段不完整");
    db.mApproxNumObjects = count;
    if (db.mCompressed && count > 1) filer.inflateAhead(count);
    RecordReader reader(classes);
    HvDbImpDatabase::ReadEntitiesExpected expected(db, count);
    for (uint32_t i = 0; i < count; ++i) {
        const Vand::ErrorStatus status =
            takeRecord(db, filer, reader, db.mCompressed, i + 1, count,
                       [&db](RkDbEntity* entity) { db.takeReadEntity(entity); });
        if (status != Vand::eOk) return status;
    }
    return Vand::eOk;
}

// Reads the view section, which must end exactly where the file ends: eOk,
// or eInvalidInput (reported) when it does not. The camera it carries is set
// on the current view at once, or kept in `deferred` when that is given.
Vand::ErrorStatus readViewSection(HvDbImpDatabase& db, RkDbHvbFiler& filer,
                                  HvDbModelFile::FiledCamera* deferred = nullptr) {
    RkGePoint minimum;
    RkGePoint maximum;
    filer.readPoint3d(&minimum);
    filer.readPoint3d(&maximum);
    int16_t kind = 0;
    filer.readInt16(&kind);
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(db.mReadReport, filer, L"视图段不完整");

    // The points carry no marker: they are there when the bytes that remain
    // hold exactly them and the fields after them.
    const int64_t pointBytes = viewPointBytes(kind);
    const int64_t tailBytes = viewTailBytes(kind);
    const int64_t remaining = filer.remainingBytes();
    const bool withPoints = pointBytes > 0 && remaining == pointBytes + tailBytes;
    if (!withPoints && remaining != tailBytes) {
        if (remaining < tailBytes) return refuseDamaged(db.mReadReport, filer, L"视图段不完整");
        return refuseDamaged(db.mReadReport, filer,
                             L"视图段与文件末尾不符（其后还有 " + numberText(remaining) + L" 个字节）");
    }
    db.mExtents.set(minimum, maximum);
    if (withPoints) {
        HvDbModelFile::FiledCamera camera;
        camera.present = true;
        camera.withCentre = kind != 1;
        filer.readPoint3d(&camera.eye);
        filer.readPoint3d(&camera.target);
        filer.readPoint3d(&camera.up);
        if (camera.withCentre) filer.readPoint3d(&camera.centre);
        // The writer takes them from a camera, which holds its points in
        // single precision: a coordinate that is no number or beyond that
        // range (infinite there) is damage, a flipped exponent bit or bytes
        // written over, and such a camera would show nothing.
        const auto finite = [](const RkGePoint& p) {
            const double largest = std::numeric_limits<float>::max();
            return std::fabs(p.x) <= largest && std::fabs(p.y) <= largest && std::fabs(p.z) <= largest;
        };
        if (!finite(camera.eye) || !finite(camera.target) || !finite(camera.up) ||
            (camera.withCentre && !finite(camera.centre)))
            return refuseDamaged(db.mReadReport, filer, L"视图段的视点坐标不是有限的数");
        if (deferred) {
            *deferred = camera;
        } else {
            db.mReadReport.cameraTaken = HvDbModelFile::showCamera(camera);
        }
    }
    if (kind == 3) {
        filer.readObjectId(&db.mMainLight);
        filer.readObjectId(&db.mFillLight);
        filer.readObjectId(&db.mBackLight);
    }
    int32_t counter = 0;
    filer.readInt32(&counter);
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(db.mReadReport, filer, L"视图段不完整");
    db.mIdCounter = counter;
    return Vand::eOk;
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
        {
            // A frame of the redraw worker refreshes the camera between the
            // reads: the file would keep the eye of one frame and the target
            // or up of another.
            SceneDrawingHold drawingHeld;
            view->eye(eye);
            view->target(target);
            view->upVector(up);
            view->viewCentre(centre);
        }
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

bool HvDbModelFile::showCamera(const FiledCamera& camera) {
    if (!camera.present) return false;
    RkGsView* view = currentView();
    if (!view) return false;
    if (camera.withCentre) view->setViewCentre(camera.centre);
    const int shown =
        view->setView(camera.eye, camera.target, RkGeVector(camera.up.x, camera.up.y, camera.up.z), 0.0, 0.0, 0);
    return shown == 0 && camera.withCentre;
}

Vand::ErrorStatus HvDbModelFile::readMain(HvDbImpDatabase& db, const std::wstring& path, FiledCamera* camera) {
    FILE* file = openForReading(path);
    if (!file) return Vand::eInvalidInput;
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    readHeaderText(filer, header);
    if (header != kMainHeader) return Vand::eInvalidInput;
    HvDbReadReport& report = db.mReadReport;
    int16_t formatVersion = 0;
    filer.readInt16(&formatVersion);
    if (formatVersion == 1) {
        int16_t textPresent = 0;
        filer.readInt16(&textPresent);
        if (textPresent == 1) {
            std::wstring text;
            readHeaderText(filer, text);
            if (filer.filerStatus() == Vand::eOk) db.mCompressed = text == kCompressedText;
        }
        int16_t ignored = 0;
        for (int i = 0; i < 3; ++i) filer.readInt16(&ignored);
    }
    // A main file is read whole or refused, as a model file is.
    if (session.ended()) return refuseDamaged(report, filer, L"文件头不完整");
    Vand::ErrorStatus status = readTablesSection(db, filer);
    if (status != Vand::eOk) return status;
    int16_t ignored = 0;
    filer.readInt16(&ignored);
    if (session.ended()) return refuseDamaged(report, filer, L"视图段不完整");
    return readViewSection(db, filer, camera);
}

Vand::ErrorStatus HvDbModelFile::readSlice(HvDbImpDatabase& db, const std::wstring& path,
                                           KtArray<RkDbEntity*>& entities) {
    return readSliceRecords(db, path, [&entities](RkDbEntity* entity) { hvdbAppendGrowing(entities, entity); });
}

Vand::ErrorStatus HvDbModelFile::readSliceBinding(HvDbImpDatabase& db, const std::wstring& path) {
    return readSliceRecords(db, path, [&db](RkDbEntity* entity) { db.takeReadEntity(entity); });
}

template <class Keep>
Vand::ErrorStatus HvDbModelFile::readSliceRecords(HvDbImpDatabase& db, const std::wstring& path, Keep keep) {
    HvDbReadReport& report = db.mReadReport;
    FILE* file = openForReading(path);
    if (!file) return refuse(report, -1, Vand::eCannotOpenFile, L"无法打开文件");
    RkDbHvbFiler filer;
    FileSession session(filer, file);
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return refuse(report, 0, Vand::eNoClassDictionary, L"没有已注册类的字典");
    // Slices are only ever written in the compressed record form, whatever
    // the database's own flag says at this moment.
    const bool compressed = true;
    filer.inflateAhead(UINT64_MAX);
    RecordReader reader(classes);
    // The file has no count: it is read record by record to its end, and
    // the first record that does not fit refuses the whole file.
    for (uint32_t number = 1; filer.remainingBytes() > 0; ++number) {
        const Vand::ErrorStatus status = takeRecord(db, filer, reader, compressed, number, 0, keep);
        if (status != Vand::eOk) return status;
    }
    return Vand::eOk;
}

bool HvDbModelFile::readHeaderText(RkDbFiler& filer, std::wstring& text) {
    text.clear();
    if (filer.filerStatus() != Vand::eOk) return true;
    uint64_t units = 0;
    filer.readUInt64(&units);
    if (filer.filerStatus() != Vand::eOk) return true;
    // The count is checked before anything is set aside for the text: a
    // damaged count would otherwise be bounded by the file's size only.
    if (units > kMaxHeaderLength + 1) {
        filer.setFilerStatus(Vand::eInvalidInput);
        return false;
    }
    uint8_t bytes[(kMaxHeaderLength + 1) * 2];
    const uint32_t count = static_cast<uint32_t>(units) * 2;
    filer.readBytes(bytes, count);
    if (filer.filerStatus() != Vand::eOk) return true;
    std::u16string units16;
    for (uint32_t at = 0; at < count; at += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) break;
        units16.push_back(unit);
    }
    if (units16.size() > kMaxHeaderLength) units16.resize(kMaxHeaderLength);
    text = platform::utf16ToWide(units16);
    return true;
}

Vand::ErrorStatus HvDbModelFile::readHeader(const std::wstring& path, std::wstring& header) {
    header.clear();
    FILE* file = openForReading(path);
    if (!file) return Vand::eCannotOpenFile;
    RkDbHvbFiler filer;
    // The header is some 70 bytes: a block of one page holds it, where the
    // filer's usual block would copy in the first 256 KiB of every file
    // opened, and of every file of a sliced model, only to be given back.
    FileSession session(filer, file, kHeaderBlockBytes);
    // A count larger than a header holds is damage; a file too short for its
    // header is answered with the part read, which no reader takes.
    return readHeaderText(filer, header) ? Vand::eOk : Vand::eInvalidInput;
}

Vand::ErrorStatus HvDbModelFile::readCurrent(HvDbImpDatabase& db, const std::wstring& path) {
    HvDbReadReport& report = db.mReadReport;
    report.clear();
    FILE* file = openForReading(path);
    if (!file) return refuse(report, -1, Vand::eCannotOpenFile, L"无法打开文件");
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    readHeaderText(filer, header);
    if (header != kHeader) return refuse(report, 0, Vand::eBadFileHeader, L"文件头无法识别");

    Vand::ErrorStatus status = readHeaderWords(db, filer);
    if (status == Vand::eOk) status = readTablesSection(db, filer);
    if (status == Vand::eOk) status = readObjectSection(db, filer);
    if (status == Vand::eOk) status = readViewSection(db, filer);
    return status;
}

Vand::ErrorStatus HvDbModelFile::readLegacy(HvDbImpDatabase& db, const std::wstring& path, bool inserting) {
    HvDbReadReport& report = db.mReadReport;
    report.clear();
    FILE* file = openForReading(path);
    if (!file) return refuse(report, -1, Vand::eCannotOpenFile, L"无法打开文件");
    RkDbHvbFiler& filer = *db.mFiler;
    FileSession session(filer, file);
    std::wstring header;
    const bool headerCounted = readHeaderText(filer, header);
    if (header != kLegacyHeader) {
        return refuse(report, 0, Vand::eBadFileHeader,
                      filer.filerStatus() == Vand::eOk || !headerCounted ? L"不是模型文件，或文件头已损坏"
                                                                        : L"文件不完整，没有文件头");
    }
    // The lists only point at objects that the tables and block records own:
    // they are emptied, never deleted through.
    if (!inserting) db.clearLists();
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return refuse(report, filer.tell(), Vand::eNoClassDictionary, L"没有已注册类的字典");

    int32_t counter = 0;
    filer.readInt32(&counter);
    uint16_t count = 0;
    filer.readUInt16(&count);
    if (filer.filerStatus() != Vand::eOk) return refuseDamaged(report, filer, L"文件头不完整");
    db.mIdCounter = counter;

    // The legacy format has no tables: its entities join "*Model3D", so that
    // the entity list and the next save keep them.
    db.createDefaultRecords();
    HvDbBlockTableRecord* model = nullptr;
    db.mBlockTable->getAt(L"*Model3D", model, KtDb::kForRead);

    for (uint32_t i = 0; i < count; ++i) {
        const int64_t start = filer.tell();
        const std::wstring which = L"第 " + numberText(i + 1) + L" 个实体（共 " + numberText(count) + L" 个）";
        std::wstring name;
        filer.readString(name, kMaxClassNameLength);
        if (filer.filerStatus() != Vand::eOk) return refuse(report, start, Vand::eInvalidInput, which + L"不完整");
        // A record has no length: one whose class is unknown or no entity cannot be passed over.
        RkDbEntity* entity = hvdbCreateDerived<RkDbEntity>(classes, name);
        if (!entity) return refuse(report, start, Vand::eUnregisteredClass, which + L"的类“" + name + L"”未注册");
        entity->ImpObject()->mDatabase = db.mDatabase;
        if (entity->fileIn(&filer) != Vand::eOk || filer.filerStatus() != Vand::eOk) {
            delete entity;
            return refuse(report, start, Vand::eInvalidInput, which + L"（" + name + L"）的数据不完整或已损坏");
        }
        // An entity without an id of its own gets one, and is announced, as it joins "*Model3D".
        const bool announced = model && entity->objectId().isNull();
        if (!announced) db.entityAppended(entity, entity);
        if (model) {
            entity->ImpObject()->mOwnerId = model->objectId();
            model->appendDbEntity(entity);
        }
    }
    if (const int64_t left = filer.remainingBytes(); left != 0) {
        return refuseDamaged(report, filer, L"实体之后多出 " + numberText(left) + L" 个字节");
    }
    return Vand::eOk;
}
