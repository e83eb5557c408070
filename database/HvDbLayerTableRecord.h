#pragma once

#include "database/HvDbCmColor.h"
#include "database/HvDbSymbolTableRecord.h"

class RkGiDrawableTraits;
class RkGiWorldDraw;

// A layer: colour, transparency, off, lock, wink and highlight flags and a
// description. Entities whose colour index or transparency is 256 take the layer's.
class MUROVANTEX_API HvDbLayerTableRecord : public HvDbSymbolTableRecord {
    HVRX_DECLARE_MEMBERS(HvDbLayerTableRecord)

public:
    static constexpr int16_t kVersion = 1;
    // The transparency of a locked layer.
    static constexpr int16_t kLockedTransparency = 60;
    // Characters of the description buffer, NUL included.
    static constexpr int kDescriptionLength = 256;

    HvDbLayerTableRecord() = default;
    ~HvDbLayerTableRecord() override = default;

    void setGsNode(RkGsNode* node) override { RkDbObject::setGsNode(node); }
    RkGsNode* gsNode() const override { return RkDbObject::gsNode(); }
    // Null: a layer is not drawn as an entity.
    RkGiDrawable* drawable() override { return nullptr; }

    HvDbCmColor color() const { return mColor; }
    // Stores the colour and marks the live model-space entities on this layer
    // modified (opened for write and closed), except those on a locked layer.
    void setColor(const HvDbCmColor& colour);
    int16_t trans() const { return mTransparency; }
    void setTrans(int16_t transparency) { mTransparency = transparency; }
    bool isOff() const { return mOff; }
    void setIsOff(bool off) { mOff = off; }
    bool isLocked() const { return mLocked; }
    // The transparency becomes 60 when locking and 0 when unlocking, then the flag is set.
    void setIsLocked(bool locked);
    bool isFrozen() const { return mFrozen; }
    Vand::ErrorStatus setIsFrozen(bool frozen);
    bool isWink() const { return mWink; }
    void setIsWink(bool wink) { mWink = wink; }
    bool isHighlight() const { return mHighlight; }
    void setIsHighlight(bool highlight) { mHighlight = highlight; }
    bool isHidden() const { return mHidden; }
    Vand::ErrorStatus setIsHidden(bool hidden);
    bool isReconciled() const { return mReconciled; }
    Vand::ErrorStatus setIsReconciled(bool reconciled);
    // The flag of the live layer record named by `id`; false for anything else.
    static bool isHidden(const DbObjectId& id);
    static bool isReconciled(const DbObjectId& id);
    bool isInUse() const { return mInUse; }
    // The record's own description buffer.
    const wchar_t* description() const { return mDescription; }
    // Copies the description, cut to 255 characters. eOk.
    Vand::ErrorStatus setDescription(const wchar_t* description);
    DbObjectId materialId() const { return mMaterialId; }
    Vand::ErrorStatus setMaterialId(const DbObjectId& id);
    bool relevance() { return true; }
    int worldDraw(RkGiWorldDraw*) { return 1; }
    uint32_t setAttributes(RkGiDrawableTraits*) { return 0; }

    // int16 1, the record frame, the flags, colour, material id, description,
    // the further flags and the int16 transparency.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    bool mFrozen = false;
    bool mOff = false;
    bool mLocked = false;
    HvDbCmColor mColor;
    DbObjectId mMaterialId;
    bool mInUse = false;
    wchar_t mDescription[kDescriptionLength] = {};
    bool mHidden = false;
    bool mReconciled = false;
    bool mHighlight = false;
    bool mWink = false;
    int16_t mTransparency = 0;
};
