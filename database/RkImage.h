#pragma once

#include "database/MurovantexExport.h"
#include "database/RkGiImageOperate.h"
#include "database/RkTextureValues.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>
#include <string>

class RkDbFiler;

// One texture picture: its path and file name, its size in pixels, a scale
// in percent and, once loaded, the encoded bytes of its file, which it files
// into the model. Decoding goes through the graphics system's image
// operations (none: nothing is decoded). The password stays in memory only.
class MUROVANTEX_API RkImage {
public:
    // Characters of the path, file name and password fields, NUL included.
    static constexpr int kTextLength = 260;
    static constexpr int16_t kVersion = 1;
    // The largest picture file a read accepts, in bytes.
    static constexpr uint32_t kMaxDataLength = 256u * 1024u * 1024u;

    // Definition 100, nothing loaded; the image operations of the current graphics utilities.
    RkImage();
    // The same with the path copied in.
    explicit RkImage(const wchar_t* path);
    // Every field; the copy holds its own data bytes and its own picture.
    RkImage(const RkImage& other);
    RkImage& operator=(const RkImage& other);
    // Releases the picture and frees the data.
    virtual ~RkImage();

    // int16 1, int32 definition, uint32 length, the bytes, the file name.
    virtual Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const;
    // Version 0 answers eVersionZero; version 1 reads the fields (a length the
    // data cannot hold fails the filer and keeps nothing).
    virtual Vand::ErrorStatus fileInFields(RkDbFiler* filer);

    // Stores the path and, as file name, its file-name part.
    void SetImagePath(const wchar_t* path);
    const wchar_t* GetImagePath() const { return mImagePath; }
    const wchar_t* FileName() const { return mFileName; }
    void FileName(const wchar_t* name);
    const wchar_t* PassWord() const { return mPassword; }
    void PassWord(const wchar_t* text);
    void SetDefinition(const Definition& definition) { mDefinition = definition; }
    Definition GetDefinition() const { return mDefinition; }
    int32_t S() const { return mS; }
    int32_t T() const { return mT; }
    // The encoded bytes of the picture file (null when not loaded) and their count.
    const unsigned char* Data() const { return mData; }
    uint32_t DataLength() const { return mDataLength; }

    // Takes the image operations again, loads the picture from the path,
    // applies the definition, reads the file's bytes and the picture's size.
    void InitData();
    // The picture, decoded on first use; null without image operations.
    RkGiImageHandle GetImage();
    // Decodes the picture again from the data.
    RkGiImageHandle GetStreamImage();
    // A new image built from this one's path, loaded (definition 100).
    RkImage* CopyImage();
    // True when the file names are equal (case counts).
    bool IsCheckSame(const RkImage& other) const;
    // Writes the picture to the path; false without image operations or data.
    bool saveImageToNative(const std::string& path);
    // Drops a picture.
    void Release(RkGiImageHandle& image);
    // True when there are image operations and a picture; does not scale.
    bool scaleImage(int s, int t);
    // True when the file name's extension names a picture type that is decoded.
    static bool isKnownImageType(const wchar_t* fileName);

protected:
    RkGiImageHandle ReadImage(const wchar_t* path);
    RkGiImageHandle LoadImageByPath() { return ReadImage(mImagePath); }
    void CreateImageByDefinition();
    RkGiImageHandle LoadReSource();
    RkGiImageHandle Stream2Image(const unsigned char* data, uint32_t length);

private:
    void copyFrom(const RkImage& other);
    void freeData();
    void releasePicture();

    Definition mDefinition;
    uint32_t mDataLength = 0;
    unsigned char* mData = nullptr;
    wchar_t mFileName[kTextLength] = {};
    int32_t mS = 0;
    int32_t mT = 0;
    wchar_t mPassword[kTextLength] = {};
    wchar_t mImagePath[kTextLength] = {};
    RkGiImageOperate* mOperate = nullptr;
    RkGiImageHandle mImage = nullptr;
    int32_t mFiledDefinition = 100;
};
