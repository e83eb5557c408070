#pragma once

#include "modules/plugins/texture/TextureExport.h"

#include <cstdint>
#include <memory>

class RkImage;

// One corner of a texture's quadrilateral, in image pixels.
struct TEXTURE_API TexturePixelPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TexturePixelPoint&) const = default;
};

// A library texture: an integer id, the path of its image file, a name and
// two corner quadrilaterals of four pixel points each. The library owns the
// textures it accepted; one made by a caller and never added is the caller's.
class TEXTURE_API CPrimitiveTexture {
public:
    // Characters of the path and name fields, NUL included.
    static constexpr int kTextLength = 260;

    // An empty texture with the id: no image, no name, corners at 0.
    explicit CPrimitiveTexture(int32_t id);
    virtual ~CPrimitiveTexture();
    CPrimitiveTexture(const CPrimitiveTexture&) = delete;
    CPrimitiveTexture& operator=(const CPrimitiveTexture&) = delete;

    int32_t id() const { return m_nId; }

    // The image file's path (cut to the field); forgets an image loaded before.
    void SetImagePath(const wchar_t* path);
    const wchar_t* GetImagePath() const { return m_szImagePath; }
    // The texture's name (cut to the field).
    void SetName(const wchar_t* name);
    const wchar_t* GetName() const { return m_szName; }

    // The two corner quadrilaterals, four points each.
    TexturePixelPoint m_Quad1[4];
    TexturePixelPoint m_Quad2[4];
    // Sets both quadrilaterals to the pixel corners (0,0), (0,h), (w,h), (w,0).
    void SetImageCorners(int32_t width, int32_t height);

    // The texture's own image, loaded from its path on first use and kept by
    // the texture; null when the path names no readable file.
    RkImage* LoadTextureImage();
    // A new image of the texture's file that the caller owns; null when the
    // path names no readable file.
    RkImage* GetCompleteImage() const;

    // Ends the editing of an added texture (the library keeps it as it is).
    void close() { m_bEditing = false; }
    bool isEditing() const { return m_bEditing; }

private:
    int32_t m_nId = 0;
    wchar_t m_szImagePath[kTextLength] = {};
    wchar_t m_szName[kTextLength] = {};
    std::unique_ptr<RkImage> m_pImage;
    bool m_bEditing = true;
};
