#pragma once

#include "modules/plugins/texture/CPrimitiveTexture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

class DbObjectId;

// A collection of textures numbered by id, kept in a folder with a guide
// file. The guide is an ini file: one section "Texture<id>" per texture with
// the image's plain file name inside the folder ("File"), the texture's name
// ("Name", UTF-8) and the two quadrilaterals ("Quad1", "Quad2": eight
// integers x0,y0,...,x3,y3). Images added from elsewhere are copied into the
// folder. Application thread only.
class TEXTURE_API HvTextureLibrary {
public:
    static constexpr int kTextLength = 260;

    HvTextureLibrary() = default;
    // Deletes the textures.
    virtual ~HvTextureLibrary();
    HvTextureLibrary(const HvTextureLibrary&) = delete;
    HvTextureLibrary& operator=(const HvTextureLibrary&) = delete;

    // The library's folder and the name of its guide file, NUL-terminated;
    // callers read and write both directly.
    wchar_t m_szSystemPath[kTextLength] = {};
    wchar_t m_szConfigFile[kTextLength] = {};

    // The library works in that folder from then on (cut to the field).
    void SetSystemPath(const wchar_t* folder);
    // Forgets the textures held and loads those of the folder's guide file.
    // A missing guide gives an empty library; a damaged one (an entry that is
    // not a texture, an image name that is not a plain file name) gives an
    // empty library and a log line. False in both cases.
    bool InitData();
    // Writes the guide file (through a temporary file renamed over it); false
    // when the folder or the file cannot be written, or a texture's image file
    // name holds a line feed (a log line; the old guide stays in both cases).
    bool Save();
    // The id for the next texture to be added: one more than the largest id
    // held, 1 for an empty library.
    int32_t GetIdCount() const;
    // Takes the texture over when its id is positive and free and its image,
    // when it has one outside the folder, could be copied into the folder.
    // False (the caller keeps the texture, nothing is copied) otherwise, and
    // with a log line when the image's file name holds a line feed, which the
    // guide cannot hold.
    bool Add(CPrimitiveTexture* texture);
    // The texture whose id is the id's number, or null.
    CPrimitiveTexture* Find(const DbObjectId& id) const;
    CPrimitiveTexture* Find(int32_t id) const;
    // The number of textures held.
    int32_t count() const { return static_cast<int32_t>(m_textures.size()); }

    // The guide file's path: the folder joined with the guide's name.
    std::filesystem::path guidePath() const;
    std::filesystem::path folderPath() const;

private:
    std::map<int32_t, std::unique_ptr<CPrimitiveTexture>> m_textures;
};

// The process-wide services of the system texture library.
class TEXTURE_API HvTextureLibraryServices {
public:
    HvTextureLibraryServices();
    virtual ~HvTextureLibraryServices();
    // The system texture library; the services own it.
    HvTextureLibrary* systemLibrary() const { return m_pSystemLibrary; }

private:
    HvTextureLibrary* m_pSystemLibrary = nullptr;
};

// The services object of the process.
TEXTURE_API HvTextureLibraryServices* systemTextureLibraryServices();
