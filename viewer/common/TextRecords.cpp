#include "viewer/common/TextRecords.h"

#include "database/DbHostApplicationServices.h"
#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "database/HvDbAppName.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbXrecord.h"
#include "database/RkDbObject.h"
#include "database/resbuf.h"

#include <algorithm>

namespace {

HvDbDatabase* workingDatabaseOrNull() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// The entry `name` of `owner` as a T opened in `mode`; a new empty T is added
// under the name when there is none. Null when the entry is of another class
// or cannot be added.
template <typename T>
T* openOrAddTextRecordEntry(HvDbDictionary* owner, const wchar_t* name, KtDb::OpenMode mode) {
    RkDbObject* object = nullptr;
    if (owner->getAt(name, object, mode) == Vand::eOk) {
        T* entry = T::cast(object);
        if (!entry) object->close();
        return entry;
    }
    if (owner->has(name)) return nullptr;
    auto* created = new T();
    DbObjectId id;
    owner->setAt(name, created, id);
    if (owner->getAt(name, object, KtDb::kForWrite) != Vand::eOk || object != created) {
        delete created;
        return nullptr;
    }
    return created;
}

// The Xrecord `record` of the dictionary `dictionary` of the database, opened
// in `mode`, with both made when missing; null when either cannot be had.
HvDbXrecord* openTextRecord(HvDbDatabase* db, const std::wstring& dictionary, const std::wstring& record,
                            KtDb::OpenMode mode) {
    if (!db) return nullptr;
    HvDbDictionary* named = nullptr;
    if (db->getNamedObjectsDictionary(named, KtDb::kForWrite) != Vand::eOk || !named) return nullptr;
    HvDbDictionary* records = openOrAddTextRecordEntry<HvDbDictionary>(named, dictionary.c_str(), KtDb::kForWrite);
    named->close();
    if (!records) return nullptr;
    HvDbXrecord* xrecord = openOrAddTextRecordEntry<HvDbXrecord>(records, record.c_str(), mode);
    records->close();
    return xrecord;
}

}  // namespace

int WriteXrecordText(const std::wstring& text, const std::wstring& dictionary, const std::wstring& record) {
    HvDbXrecord* xrecord = openTextRecord(workingDatabaseOrNull(), dictionary, record, KtDb::kForWrite);
    if (!xrecord) return 0;
    resbuf* chain = acutNewRb(kRbString);
    if (chain) {
        chain->resval.rstring = rkResbufDupText(text.c_str());
        xrecord->setFromRbChain(*chain);
        acutRelRb(chain);
    }
    xrecord->close();
    return chain ? 1 : 0;
}

std::wstring ReadXrecordText(const std::wstring& dictionary, const std::wstring& record, HvDbDatabase* database) {
    HvDbXrecord* xrecord =
        openTextRecord(database ? database : workingDatabaseOrNull(), dictionary, record, KtDb::kForRead);
    if (!xrecord) return {};
    resbuf* chain = nullptr;
    xrecord->rbChain(chain);
    std::wstring text;
    if (chain && chain->restype == kRbString && chain->resval.rstring) text = chain->resval.rstring;
    xrecord->close();
    return text;
}

int AppendXDataText(RkDbObject* object, const std::wstring& application, const std::wstring& text) {
    if (!object || application.empty()) return 0;
    // The values stored so far (after the name), copied into a whole new chain
    // whose first element, the name, makes it replace the stored one.
    const resbuf* values = object->xData(application.c_str());
    acdbRegApp(application.c_str());
    const wchar_t* current = acedGetAppName();
    if (!current || application != current) return 0;

    resbuf* chain = acutNewRb(kRbString);
    if (!chain) return 0;
    chain->resval.rstring = rkResbufDupText(application.c_str());
    resbuf* last = chain;
    if (values) {
        last->rbnext = rkCopyResbufChain(values);
        while (last->rbnext) last = last->rbnext;
    }
    last->rbnext = acutNewRb(kRbString);
    if (last->rbnext) last->rbnext->resval.rstring = rkResbufDupText(text.c_str());

    // Upgrading changes nothing in this database, so the object is marked as
    // opened for write itself: its close then reports the change.
    object->upgradeOpen();
    object->setOpenMode(KtDb::kForWrite);
    bool complete = last->rbnext != nullptr;
    if (complete) object->setXData(chain);
    acutRelRb(chain);
    // The database keeps a chain only when it can place it; read it back.
    std::wstring stored;
    return complete && ReadXDataText(object, application, stored) && stored == text ? 1 : 0;
}

bool SetEntityXDataText(const DbObjectId& id, const std::wstring& application, const std::wstring& text) {
    RkDbObject* object = nullptr;
    if (id.isPtNULL() || hvdbOpenRkDbObject(object, id, KtDb::kForWrite, false) != Vand::eOk || !object) return false;
    int stored = AppendXDataText(object, application, text);
    object->close();
    return stored == 1;
}

bool ReadXDataText(const RkDbObject* object, const std::wstring& application, std::wstring& text) {
    if (!object) return false;
    const resbuf* values = object->xData(application.c_str());
    if (!values) return false;
    for (const resbuf* value = values; value; value = value->rbnext) {
        if (value->restype == kRbString && value->resval.rstring) text = value->resval.rstring;
    }
    return true;
}

bool GetEntityXDataText(const DbObjectId& id, const std::wstring& application, std::wstring& text) {
    text.clear();
    RkDbObject* object = nullptr;
    if (id.isPtNULL() || hvdbOpenRkDbObject(object, id, KtDb::kForRead, false) != Vand::eOk || !object) return false;
    bool found = ReadXDataText(object, application, text);
    object->close();
    return found;
}

bool GetEntityXDataTexts(const DbObjectId& id, std::span<const std::wstring> applications,
                         std::span<std::wstring> texts) {
    for (std::wstring& text : texts) text.clear();
    RkDbObject* object = nullptr;
    if (id.isPtNULL() || hvdbOpenRkDbObject(object, id, KtDb::kForRead, false) != Vand::eOk || !object) return false;
    const size_t count = std::min(applications.size(), texts.size());
    for (size_t i = 0; i < count; ++i) ReadXDataText(object, applications[i], texts[i]);
    object->close();
    return true;
}
