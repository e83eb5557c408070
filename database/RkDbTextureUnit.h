#pragma once

#include "database/RkDbObject.h"
#include "database/RkGePoint2d.h"
#include "database/RkTextureValues.h"
#include "database/TextureRWTool.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"

class HvDbDatabase;
class HvDbTextureTable;
class RkImage;

// How one texture is laid on a surface: the texture record it uses,
// repetition, shift, rotation, zoom, weight, placement modes, projection and,
// optionally, the texture coordinates computed for it.
class MUROVANTEX_API RkDbTextureUnit : public RkDbObject {
    HVRX_DECLARE_MEMBERS(RkDbTextureUnit)

public:
    enum TextureUseMode : int32_t { bespread = 0, primitiveSize = 1, holdScale = 2 };
    enum TextureLocationXMode : int32_t { xLeft = 0, xRight = 1, xCentre = 2 };
    enum TextureLocationYMode : int32_t { yBottom = 0, yTop = 1, yCentre = 2 };

    static constexpr int16_t kVersion = 3;
    // The most texture coordinates a read accepts.
    static constexpr int32_t kMaxCoordinates = 16 * 1024 * 1024;

    // The working database and its texture table; the defaults of each field.
    RkDbTextureUnit();
    // Frees the texture coordinates and the filing tool.
    ~RkDbTextureUnit() override;

    // Resolves the texture record id against the texture table:
    // eRelevanceAnswer without a table, else the table's answer.
    virtual Vand::ErrorStatus relevance();

    DbObjectId GetTextureTdId() const { return mTextureId; }
    int32_t State_nId() const { return mStateId; }
    // Values outside 0-7 are ignored.
    void State_nId(int32_t state);
    bool IsUseRepeatStruct() const { return mUseRepeat; }
    void IsUseRepeatStruct(bool use) { mUseRepeat = use; }
    RepeatStruct GetRepeatStruct() const { return mRepeat; }
    // Also sets the update flag and the use flag.
    void SetRepeatStruct(const RepeatStruct& repeat);
    bool IsUseMove() const { return mUseMove; }
    void IsUseMove(bool use) { mUseMove = use; }
    vec2d GetMoveVec2() const { return mMove; }
    // Also sets the use flag.
    void SetMoveVec2(const vec2d& move);
    bool IsUseRotate() const { return mUseRotate; }
    void IsUseRotate(bool use) { mUseRotate = use; }
    // Also sets the use flag.
    void Rotate(const vec2d& base, double angle);
    double RotateAngle() const { return mRotateAngle; }
    vec2d RotateBasePoint() const { return mRotateBase; }
    bool IsUseZoom() const { return mUseZoom; }
    void IsUseZoom(bool use) { mUseZoom = use; }
    vec2d Zoom() const { return mZoom; }
    // Also sets the use flag.
    void Zoom(const vec2d& zoom);
    double TextureWeight() const { return mWeight; }
    void TextureWeight(double weight) { mWeight = weight; }
    bool IsSaveTextureCoordArray() const { return mSaveCoords; }
    void IsSaveTextureCoordArray(bool save) { mSaveCoords = save; }
    const KtArray<vec2d*>& TextureCoordArray() const { return mCoords; }
    // Nothing for an empty source; otherwise stores copies of the coordinates.
    void TextureCoordArray(const KtArray<vec2d*>& source);
    int32_t TextureCoordArrayNum() const { return mCoords.length(); }
    int32_t SerialNumber() const { return mSerial; }
    void SerialNumber(int32_t serial) { mSerial = serial; }
    TextureUseMode USE_MODE() const { return mUseMode; }
    void USE_MODE(TextureUseMode mode) { mUseMode = mode; }
    TextureLocationXMode LOCATION_X() const { return mLocationX; }
    void LOCATION_X(TextureLocationXMode mode) { mLocationX = mode; }
    TextureLocationYMode LOCATION_Y() const { return mLocationY; }
    void LOCATION_Y(TextureLocationYMode mode) { mLocationY = mode; }
    bool ProjectionTexture() const { return mProjection; }
    void ProjectionTexture(bool projection) { mProjection = projection; }
    RkGePoint ProjectionBasePoint() const { return mProjectionBase; }
    void ProjectionBasePoint(const RkGePoint& base) { mProjectionBase = base; }
    double ProjectionRealTexWith() const { return mRealWidth; }
    void ProjectionRealTexWith(double width) { mRealWidth = width; }
    double ProjectionRealTexHeight() const { return mRealHeight; }
    void ProjectionRealTexHeight(double height) { mRealHeight = height; }
    bool updateTexCoords() const { return mUpdateCoords; }
    void updateTexCoords(bool update) { mUpdateCoords = update; }
    int32_t GetImageValve() const { return mImageValve; }
    void SetImageValve(int32_t valve) { mImageValve = valve; }
    void GetOrginImageST(double& s, double& t) const;
    void SetOrginImageST(double s, double t);
    void GetImagesExtendsPro(RkGePoint2d& base, double& width, double& height) const;
    // Also sets the update flag.
    void SetImagesExtendsPro(const RkGePoint2d* base, double width, double height);

    // Stores the texture record id; true.
    bool LoadTexture(const DbObjectId& id);
    // Whether the unit knows a texture table.
    bool LoadTexture(const wchar_t* name);
    // Makes a texture record holding a copy of the image, named after its file
    // name, and adds it to the texture table; true when it was added.
    bool LoadTexture(const wchar_t* name, RkImage* image);
    // Remembers the database and its texture table.
    void SetCurDatabase(HvDbDatabase* database);

    // The unit fields after the version and the object fields (version 3).
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Versions 1-3; eNewerVersion above 3, eUnitVersionZero for 0.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    void ReSet();
    static void pointerRelease(KtArray<vec2d*>& coordinates);

private:
    DbObjectId mTextureId;
    bool mFlagAfterId = false;
    RkGePoint2d mExtentsBase;
    double mExtentsWidth = 0.0;
    double mExtentsHeight = 0.0;
    bool mFlagBeforeExtents = false;
    double mSourceS = 0.0;
    double mSourceT = 0.0;
    int32_t mStateId = 0;
    bool mUpdateCoords = false;
    bool mUseRepeat = false;
    RepeatStruct mRepeat;
    bool mUseMove = false;
    vec2d mMove;
    bool mUseRotate = false;
    double mRotateAngle = 0.0;
    vec2d mRotateBase;
    bool mUseZoom = false;
    vec2d mZoom;
    double mWeight = 1.0;
    bool mSaveCoords = true;
    KtArray<vec2d*> mCoords{0, 8};
    int32_t mSerial = 0;
    TextureUseMode mUseMode = bespread;
    TextureLocationXMode mLocationX = xLeft;
    TextureLocationYMode mLocationY = yBottom;
    bool mProjection = false;
    RkGePoint mProjectionBase;
    double mRealWidth = 0.0;
    double mRealHeight = 0.0;
    HvDbDatabase* mDatabase = nullptr;
    HvDbTextureTable* mTextureTable = nullptr;
    TextureRWTool* mTool;
    int32_t mImageValve = 512;
};
