/*
 * Loads a WMF file, works out its size in pixels and plays its records centred in a target
 * rectangle. Load fills the records, the frame and the size that Draw later reads. The first Draw
 * that gets as far as playing has PrepareForBackground edit the held records in place, and
 * m_bFirstDraw keeps that from happening twice until Clear sets it again. The placeable helpers
 * convert the header word by word, for reading in Load and for writing in AddPlaceableHeader.
 */
#include "drawing/view/WmfPicture.h"

#include "platform/draw/DrawContext.h"
#include "platform/draw/Screen.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace drawing {

using platform::draw::ColorRef;
using platform::draw::Metafile;
using platform::draw::MetafileRecord;
using platform::draw::Rect;

namespace {

// Pictures above this size are refused rather than held in memory.
constexpr std::uintmax_t kMaxWmfBytes = 64u << 20;
// Files to which a placeable header is added are read whole.
constexpr std::uintmax_t kMaxPlaceableSource = 256u << 20;

// The picture size of a file without a usable placeable header.
constexpr int32_t kDefaultWmfWidth = 400;
constexpr int32_t kDefaultWmfHeight = 300;

// Multiplies and divides through 64 bits, rounded half away from zero; -1
// for a zero divisor.
int32_t MulDivRounded(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * b;
    // Adding half the divisor to the magnitude before dividing rounds to nearest: 100 * 2540 / 96
    // is (254000 + 48) / 96 = 2646, where plain division gives 2645. The sign is put back
    // afterwards, and a result outside 32 bits gives -1, like a zero divisor.
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return -1;
    return int32_t(result);
}

// Reads a little-endian word; the casts keep bytes of 128 and above from being sign-extended. The
// caller must make sure that at + 1 is inside the view.
uint16_t placeableWord(std::string_view b, std::size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

void putPlaceableWord(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

// The ten words the checksum covers, in file order.
std::string placeableBytes(const PlaceableHeader& h, bool withChecksum) {
    // Ten words make 20 bytes, and the checksum brings them to kPlaceableHeaderBytes. The order
    // must match the offsets in readPlaceable. Writing word by word keeps struct padding out of
    // the file.
    std::string out;
    putPlaceableWord(out, uint16_t(h.key & 0xFFFF));
    putPlaceableWord(out, uint16_t(h.key >> 16));
    putPlaceableWord(out, h.hmf);
    putPlaceableWord(out, uint16_t(h.left));
    putPlaceableWord(out, uint16_t(h.top));
    putPlaceableWord(out, uint16_t(h.right));
    putPlaceableWord(out, uint16_t(h.bottom));
    putPlaceableWord(out, h.inch);
    putPlaceableWord(out, uint16_t(h.reserved & 0xFFFF));
    putPlaceableWord(out, uint16_t(h.reserved >> 16));
    if (withChecksum) putPlaceableWord(out, h.checksum);
    return out;
}

// Needs at least 22 bytes, which Load checks first. The box corners pass through int16_t so that
// 0xFFFF reads as -1 and not as 65535.
PlaceableHeader readPlaceable(std::string_view b) {
    PlaceableHeader h;
    h.key = uint32_t(placeableWord(b, 0)) | uint32_t(placeableWord(b, 2)) << 16;
    h.hmf = placeableWord(b, 4);
    h.left = int16_t(placeableWord(b, 6));
    h.top = int16_t(placeableWord(b, 8));
    h.right = int16_t(placeableWord(b, 10));
    h.bottom = int16_t(placeableWord(b, 12));
    h.inch = placeableWord(b, 14);
    h.reserved = uint32_t(placeableWord(b, 16)) | uint32_t(placeableWord(b, 18)) << 16;
    h.checksum = placeableWord(b, 20);
    return h;
}

// A float size truncated into the header's 16 signed bits.
int16_t placeableSize(float v) {
    // NaN and infinities become 0, and the clamp comes before the cast because converting an
    // out-of-range float to an integer is undefined: 40000.7 gives 32767.
    if (!std::isfinite(v)) return 0;
    return int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

}  // namespace

uint16_t PlaceableChecksum(const PlaceableHeader& header) {
    const std::string bytes = placeableBytes(header, false);
    uint16_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) sum ^= placeableWord(bytes, i);
    return sum;
}

int AddPlaceableHeader(const char* path, float& width, float& height) {
    if (path == nullptr) return 0;
    const std::filesystem::path file = platform::pathFromGbk(path);
    std::string content;
    if (!platform::readFileBytes(file, content, kMaxPlaceableSource)) return 0;
    PlaceableHeader header;
    header.right = placeableSize(width);
    header.bottom = placeableSize(height);
    header.inch = 1000;
    // The checksum covers the box and the units, so it has to be computed after they are set.
    header.checksum = PlaceableChecksum(header);
    return platform::writeFileReplacing(file, placeableBytes(header, true) + content) ? 1 : 0;
}

int WmfPicture::Open(const char* path) {
    Clear();
    return Load(path);
}

int WmfPicture::Replace(const char* path) {
    WmfPicture fresh;
    if (fresh.Load(path) == 0) return 0;
    // Clear also sets m_bFirstDraw back to 1, so the records taken over are adapted to the
    // background at their first drawing. It resets the size too and must therefore run before the
    // copies below.
    Clear();
    m_metafile = std::move(fresh.m_metafile);
    m_frame = fresh.m_frame;
    m_nWidth = fresh.m_nWidth;
    m_nHeight = fresh.m_nHeight;
    m_nFileLength = fresh.m_nFileLength;
    return 1;
}

void WmfPicture::Clear() {
    m_metafile.reset();
    m_frame.reset();
    m_nWidth = kDefaultWmfWidth;
    m_nHeight = kDefaultWmfHeight;
    m_bFirstDraw = 1;
}

int WmfPicture::Load(const char* path) {
    Clear();
    // The screen's vertical resolution serves both directions.
    const int32_t resolution = platform::draw::screenDpi();
    std::string bytes;
    if (path == nullptr || !platform::readFileBytes(platform::pathFromGbk(path), bytes, kMaxWmfBytes)) return 0;
    m_nFileLength = int32_t(bytes.size());
    if (bytes.empty()) return 0;
    std::string_view records = bytes;
    if (bytes.size() >= kPlaceableHeaderBytes) {
        const PlaceableHeader header = readPlaceable(bytes);
        // Both the key and the checksum must fit before the 22 bytes are cut off; otherwise the
        // whole content goes to the parser as a plain metafile.
        if (header.key == kPlaceableKey && header.checksum == PlaceableChecksum(header)) {
            records.remove_prefix(kPlaceableHeaderBytes);
            // Zero units per inch would make the divisions below return -1, so 96 is used in its
            // place.
            const int32_t inch = header.inch == 0 ? 96 : header.inch;
            // Header units become hundredths of a millimetre, then pixels, with rounding at each
            // step. A box 2000 units wide at 1000 per inch gives 5080, and at 96 dpi 5080 * 96 /
            // 2540 = 192 pixels.
            const int32_t w = MulDivRounded(MulDivRounded(header.right - header.left, 2540, inch), resolution, 2540);
            const int32_t h = MulDivRounded(MulDivRounded(header.bottom - header.top, 2540, inch), resolution, 2540);
            // A box without area gives no size; the picture keeps 400 x 300.
            if (w > 0 && h > 0) {
                m_nWidth = w;
                m_nHeight = h;
                m_frame = Rect{header.left, header.top, header.right, header.bottom};
            }
        }
    }
    m_metafile = Metafile::parse(records);
    if (!m_metafile) return 0;
    // Without a placeable box, the box of the picture as read (before the
    // first drawing moves a rectangle away) frames records that set no window.
    if (!m_frame) m_frame = m_metafile->logicalBounds();
    return 1;
}

CFRect WmfPicture::GetExtents(const Rect& client) const {
    return CFRect(0.0f, -float(client.height()), float(client.width()), 0.0f);
}

void WmfPicture::PrepareForBackground(ColorRef background) {
    // Flips the 24 colour bits, so black becomes white and 0x00FF00 becomes 0xFF00FF. The caller
    // must hold a metafile, since the loop below dereferences it unchecked.
    const ColorRef inverse = (background ^ 0xFFFFFF) & 0xFFFFFF;
    bool rectangleMoved = false;
    for (MetafileRecord& r : m_metafile->records()) {
        switch (r.function) {
        case platform::draw::META_RECTANGLE:
            // Just the first rectangle with at least four parameters is moved; later ones stay.
            // All four corners get the same value, which leaves a box without area.
            if (!rectangleMoved && r.params.size() >= 4) {
                for (int i = 0; i < 4; ++i) r.params[std::size_t(i)] = -100000;
                rectangleMoved = true;
            }
            break;
        case platform::draw::META_CREATEPENINDIRECT:
            // The index is the word where the colour starts: 3 for a pen, after its style and two
            // width words, 1 for a brush, after its style, and 0 for a text colour.
            if (platform::draw::metafileColor(r, 3) == background) platform::draw::setMetafileColor(r, 3, inverse);
            break;
        case platform::draw::META_CREATEBRUSHINDIRECT:
            if (platform::draw::metafileColor(r, 1) == background) platform::draw::setMetafileColor(r, 1, inverse);
            break;
        case platform::draw::META_SETTEXTCOLOR:
            if (platform::draw::metafileColor(r, 0) == background) platform::draw::setMetafileColor(r, 0, inverse);
            break;
        default: break;
        }
    }
}

int WmfPicture::Draw(platform::draw::DrawContext* dc, CFCoor* view, const Rect& target) {
    if (!m_metafile || dc == nullptr) return 0;
    const float w = float(target.width());
    const float h = float(target.height());
    // Load stores only sizes above zero, which these divisions rely on. For a 400 x 300 picture in
    // a 1000 x 600 target, wFit is 800 and hFit 750; as 1000 exceeds 800, it is drawn 800 x 600
    // with dx = 100.
    const float wFit = h * float(m_nWidth) / float(m_nHeight);
    const float hFit = w * float(m_nHeight) / float(m_nWidth);
    float drawnWidth = w;
    float drawnHeight = hFit;
    float dx = 0.0f;
    float dy = 0.0f;
    if (w > wFit) {
        drawnWidth = wFit;
        drawnHeight = h;
        dx = (w - wFit) / 2.0f;
    } else {
        dy = (h - hFit) / 2.0f;
    }
    const float s = view != nullptr ? view->scale : 1.0f;
    // The offsets are added in device pixels after the view conversion, so they need the view's
    // scale here: dx = 100 at scale 2 shifts by 200 pixels.
    dx *= s;
    dy *= s;
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(drawnWidth) || !std::isfinite(drawnHeight)) return 1;
    // Device values are held inside the 32-bit range whatever the zoom.
    const auto devicePixels = [](float v) { return int32_t(std::clamp(v, -1e9f, 1e9f)); };
    Rect device;
    if (view != nullptr) {
        // The world box hangs below the origin, from -drawnHeight up to 0, with the same top left
        // corner as in GetExtents.
        view->ViewRectToScreen(CFRect(0.0f, -drawnHeight, drawnWidth, 0.0f), device);
    } else {
        device = Rect{0, 0, devicePixels(drawnWidth), devicePixels(drawnHeight)};
    }
    device = device.offsetBy(devicePixels(dx), devicePixels(dy));
    // Leaving here, before the one-time change, keeps m_bFirstDraw set, so the records are adapted
    // to the background of the first drawing that is really played.
    if (device.width() < 2 || device.height() < 2) return 1;
    if (m_bFirstDraw != 0) {
        PrepareForBackground(dc->bkColor());
        m_bFirstDraw = 0;
    }
    m_metafile->play(*dc, device, m_frame);
    return 1;
}

}  // namespace drawing
