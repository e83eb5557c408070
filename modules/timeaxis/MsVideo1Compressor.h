#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The MS Video 1 compressor ("MSVC", the AVI format's "CRAM" frames) over
// libavcodec's encoder. It takes 24-bit frames in the row order of a
// device-independent bitmap (bottom row first, each row width x 3 bytes of
// blue, green, red) and gives one compressed frame for each.
class MsVideo1Compressor {
public:
    // A compressor for frames of width x height pixels; null when the library
    // has no MS Video 1 encoder or refuses the size (both must be multiples
    // of 4). Every frame it gives is a key frame.
    static std::unique_ptr<MsVideo1Compressor> create(int32_t width, int32_t height);
    ~MsVideo1Compressor();
    MsVideo1Compressor(const MsVideo1Compressor&) = delete;
    MsVideo1Compressor& operator=(const MsVideo1Compressor&) = delete;

    // Compresses one frame of height rows of width x 3 bytes into `out`;
    // `keyFrame` says whether it stands alone. False when encoding failed.
    bool compress(const uint8_t* rows, std::vector<uint8_t>& out, bool& keyFrame);

private:
    struct Codec;
    explicit MsVideo1Compressor(std::unique_ptr<Codec> codec);

    std::unique_ptr<Codec> m_codec;
};
