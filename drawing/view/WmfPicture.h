#pragma once

// WmfPicture: a Windows metafile picture that a drawing window shows in
// place of a drawing. It reads a WMF file, plain or with the 22-byte
// placeable header, keeps its records and its size in screen pixels (400 x
// 300 without a usable header) and draws it fitted into the window with its
// aspect kept, through the window's view so that zoom and pan apply. Before
// its first drawing after each load it changes the picture once so that it
// stays visible on the window's background: the first rectangle is moved out
// of sight, and pens, brushes and text colours equal to the background are
// inverted. AddPlaceableHeader puts the placeable header in front of a
// plain WMF file.

#include "drawing/view/CDxfWnd.h"
#include "platform/draw/Metafile.h"

#include <cstdint>
#include <optional>

namespace drawing {

// The key of the placeable header and its size in bytes.
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableHeaderBytes = 22;

// The placeable header as its 22 bytes hold it.
struct PlaceableHeader {
    uint32_t key = kPlaceableKey;
    uint16_t hmf = 0;
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    uint16_t inch = 0;  // units per inch
    uint32_t reserved = 0;
    uint16_t checksum = 0;
};

// The exclusive or of the header's first ten 16-bit words.
uint16_t PlaceableChecksum(const PlaceableHeader& header);

// Rewrites the file with a placeable header in front: bounding box (0, 0,
// width, height) truncated (and held to 16 bits), 1000 units per inch. 1 on
// success; 0 when the file cannot be read or written (it is then unchanged).
int AddPlaceableHeader(const char* path, float& width, float& height);

class WmfPicture : public MetafileImage {
public:
    WmfPicture() = default;
    ~WmfPicture() override = default;

    // Clears the picture and loads the file; 1 when a picture was read.
    int Open(const char* path);
    // As Open (the window clears before it loads as well). 0 when the file
    // cannot be read, is empty, is larger than 64 MiB or holds no valid
    // metafile; the picture is then empty.
    int Load(const char* path) override;
    // Loads the file into a fresh picture and takes it only when it was
    // read: a file that cannot be read leaves this picture as it was.
    int Replace(const char* path) override;
    // Forgets the picture; the next picture is changed again before its
    // first drawing.
    void Clear() override;
    // The world area the picture occupies at view scale 1: (0, -client
    // height) to (client width, 0).
    CFRect GetExtents(const platform::draw::Rect& client) const;
    CFRect Extents(const platform::draw::Rect& client) const override { return GetExtents(client); }
    // Draws the picture fitted into `target` through the view (may be
    // null); 0 without a picture, else 1 (also when the fitted picture is
    // under 2 pixels wide or high and nothing is drawn).
    int Draw(platform::draw::DrawContext* dc, CFCoor* view, const platform::draw::Rect& target) override;

    bool IsLoaded() const { return m_metafile.has_value(); }
    // The picture's records as they are now (with the one-time changes once drawn).
    const platform::draw::Metafile* Records() const { return m_metafile ? &*m_metafile : nullptr; }

    int32_t m_nWidth = 400;   // picture width in screen pixels
    int32_t m_nHeight = 300;  // picture height in screen pixels
    int32_t m_nFileLength = 0;  // length of the file last read, header included
    int m_bFirstDraw = 1;

private:
    // The one-time change before the first drawing.
    void PrepareForBackground(platform::draw::ColorRef background);

    std::optional<platform::draw::Metafile> m_metafile;
    // The logical window of a picture whose records set none: the
    // placeable header's box, else the box of the records as read.
    std::optional<platform::draw::Rect> m_frame;
};

}  // namespace drawing
