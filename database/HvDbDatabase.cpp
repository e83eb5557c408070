#include "database/HvDbDatabase.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTable.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbDatabase, HvRxObject, 1)

HvDbDatabase::HvDbDatabase(bool, bool) : mImp(new HvDbImpDatabase(this)) {}

HvDbDatabase::~HvDbDatabase() { delete mImp; }

int32_t HvDbDatabase::incIdCount() { return ++mImp->mIdCounter; }

void HvDbDatabase::addReactor(HvDbDatabaseReactor* reactor) { mImp->mReactors.append(reactor); }

void HvDbDatabase::removeReactor(HvDbDatabaseReactor* reactor) {
    int32_t index = mImp->mReactors.find(reactor);
    if (index >= 0) mImp->mReactors.removeAt(index);
}

std::wstring& HvDbDatabase::getCurViewName() { return mImp->mCurViewName; }

void HvDbDatabase::setCurViewName(const std::wstring& name) { mImp->mCurViewName = name; }

Vand::ErrorStatus HvDbDatabase::getBlockTable(HvDbBlockTable*& table, KtDb::OpenMode mode) {
    table = mImp->mBlockTable;
    if (!table) return Vand::eInvalidInput;
    table->setOpenMode(mode);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDatabase::getLayerTable(HvDbSymbolTable*& table, KtDb::OpenMode mode) {
    HvDbLayerTable* layers = nullptr;
    Vand::ErrorStatus status = getLayerTable(layers, mode);
    table = layers;
    return status;
}

Vand::ErrorStatus HvDbDatabase::getLayerTable(HvDbLayerTable*& table, KtDb::OpenMode mode) {
    table = mImp->mLayerTable;
    if (!table) return Vand::eInvalidInput;
    table->setOpenMode(mode);
    return Vand::eOk;
}

DbObjectId HvDbDatabase::clayer() const { return mImp->mCurrentLayer; }

Vand::ErrorStatus HvDbDatabase::setClayer(const DbObjectId& layer) {
    mImp->mCurrentLayer = layer;
    return Vand::eOk;
}

RkGsUtils* HvDbDatabase::gsUtil() const { return mImp->mGsUtils; }

void HvDbDatabase::setGsUtil(RkGsUtils* utils) { mImp->mGsUtils = utils; }
