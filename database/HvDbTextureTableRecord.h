#pragma once

#include "database/HvDbSymbolTableRecord.h"
#include "database/RkTextureValues.h"

class RkImage;
class TextureRWTool;

// A texture image of the database: it owns its RkImage and keeps the
// texture coordinates of the image's corners.
class MUROVANTEX_API HvDbTextureTableRecord : public HvDbSymbolTableRecord {
    HVRX_DECLARE_MEMBERS(HvDbTextureTableRecord)

public:
    static constexpr int16_t kVersion = 1;

    // Corners (0, 0), (1, 0), (1, 1), (0, 1); no image.
    HvDbTextureTableRecord();
    explicit HvDbTextureTableRecord(int) : HvDbTextureTableRecord() {}
    // Destroys the coordinate filer and the image.
    ~HvDbTextureTableRecord() override;

    // Destroys the image held before and keeps `image` (the record owns it); 1.
    int setImage(RkImage* image);
    RkImage* getImage() const { return mImage; }
    RkImage* LoadTexResource() const { return mImage; }
    // Keeps a copy of `image` (RkImage::CopyImage); 0 for null, else 1.
    int CopyImage(RkImage* image);
    // True when the record holds that very image or one with the same file name.
    bool IsCheckSame(const RkImage* image) const;
    bool IsCheckSame(const RkImage& image) const { return IsCheckSame(&image); }
    // The image's path; null without an image.
    const wchar_t* LoadImageCatalog() const;
    // Sets the image's path when there is an image.
    void LoadImageCatalog(const wchar_t* path);
    int ReleaseTexResource() { return 1; }
    const textureCoord* TextureCoord() const { return &mCoords; }
    void TextureCoord(const textureCoord& coords) { mCoords = coords; }
    // Only subClose: no modification is reported.
    Vand::ErrorStatus close() { return subClose(); }

    // int16 1, record frame, 8 doubles of coordinates, bool has-image,
    // [image], reserved bool and int32.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Version 0 answers eVersionZero; the image read is decoded from its data.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    void InitData(int);
    void ReleaseData();

private:
    textureCoord mCoords;
    bool mHasImage = false;
    RkImage* mImage = nullptr;
    bool mReservedFlag = false;
    int32_t mReservedValue = 0;
    TextureRWTool* mTool = nullptr;
};
