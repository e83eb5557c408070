/*
 * Keeps a texture's text fields and corners, and turns its image path into an RkImage through one
 * shared loader, either cached in the texture or handed out fresh.
 */
#include "modules/plugins/texture/CPrimitiveTexture.h"

#include "database/KtWideCopy.h"
#include "database/RkImage.h"
#include "platform/os/TextCodec.h"

#include <filesystem>
#include <system_error>

namespace {

// True when the path names an existing regular file.
bool textureFileExists(const wchar_t* path) {
    if (!path || !*path) return false;
    std::error_code error;
    // With the error_code overload, a failed file query yields false instead of throwing.
    return std::filesystem::is_regular_file(platform::wideToUtf8(path), error);
}

// The returned pointer owns the image, so each caller must take it over.
RkImage* loadTextureFile(const wchar_t* path) {
    if (!textureFileExists(path)) return nullptr;
    auto* image = new RkImage();
    image->SetImagePath(path);
    image->InitData();
    return image;
}

}  // namespace

CPrimitiveTexture::CPrimitiveTexture(int32_t id) : m_nId(id) {}

// Defined here because the header only forward-declares RkImage, and unique_ptr needs the complete
// type to delete it.
CPrimitiveTexture::~CPrimitiveTexture() = default;

void CPrimitiveTexture::SetImagePath(const wchar_t* path) {
    ktCopyBounded(m_szImagePath, kTextLength, path ? path : L"");
    // Pointers obtained earlier from LoadTextureImage dangle after this.
    m_pImage.reset();
}

void CPrimitiveTexture::SetName(const wchar_t* name) { ktCopyBounded(m_szName, kTextLength, name ? name : L""); }

void CPrimitiveTexture::SetImageCorners(int32_t width, int32_t height) {
    const TexturePixelPoint corners[4] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
    // For 640 by 480, both become (0,0), (0,480), (640,480), (640,0).
    for (int i = 0; i < 4; ++i) m_Quad1[i] = m_Quad2[i] = corners[i];
}

RkImage* CPrimitiveTexture::LoadTextureImage() {
    // A failed load leaves the pointer null, so the next call tries the file again.
    if (!m_pImage) m_pImage.reset(loadTextureFile(m_szImagePath));
    return m_pImage.get();
}

// Bypasses m_pImage, so a later SetImagePath doesn't affect the returned image.
RkImage* CPrimitiveTexture::GetCompleteImage() const { return loadTextureFile(m_szImagePath); }
