#pragma once

#include "database/RkDbObject.h"

struct resbuf;

// A database object that holds one result-buffer chain, which it owns.
class MUROVANTEX_API HvDbXrecord : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvDbXrecord)

public:
    // The version of the xrecord fields that this library writes.
    static constexpr int16_t kVersion = 1;

    // An empty chain.
    HvDbXrecord();
    // Releases the chain with its texts.
    ~HvDbXrecord() override;

    // Makes a copy of the chain that starts at `first` the record's chain,
    // releasing the chain it replaces; the database is not used. eOk.
    Vand::ErrorStatus setFromRbChain(const resbuf& first, HvDbDatabase* database = nullptr);
    // `chain` receives the record's own chain (not a copy: do not release it). eOk.
    Vand::ErrorStatus rbChain(resbuf*& chain, HvDbDatabase* database = nullptr) const;
    // False.
    bool isXlateReferences() const { return false; }
    // eOk; nothing written.
    Vand::ErrorStatus getClassID(void* classId) const;
    Vand::ErrorStatus subClose() override;

    // Version 1, the object fields, the int16 count and every buffer.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads what fileOutFields writes; a count of 0 keeps the chain, otherwise
    // the chain read replaces (and releases) the old one.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    resbuf* mChain = nullptr;
    int16_t mCount = 0;
};

// An iterator over an xrecord's chain; it takes no part in the system and answers fixed values.
class MUROVANTEX_API HvDbXrecordIterator : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvDbXrecordIterator)

public:
    // Keeps nothing.
    explicit HvDbXrecordIterator(const HvDbXrecord* record = nullptr);
    // Does nothing.
    void start() {}
    // 0.
    Vand::ErrorStatus next() { return Vand::eOk; }
    // True.
    bool done() const { return true; }
    // 1.
    int curRestype() const { return 1; }
};
