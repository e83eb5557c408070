#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

// The inflate stream of a model reader: made on first use and reset for every
// record (a reset stream inflates as a new one does), so that reading many
// small records does not set up a stream for each. The reading thread and the
// thread that inflates ahead of it each hold one, so both inflate alike.
class RecordInflater {
public:
    RecordInflater() = default;
    RecordInflater(const RecordInflater&) = delete;
    RecordInflater& operator=(const RecordInflater&) = delete;
    ~RecordInflater() {
        if (mMade) inflateEnd(&mStream);
    }

    // Bytes past the announced length that inflateExactly may write into.
    // zlib decodes on its fast path only while the output has room for its
    // longest match (258 bytes) past the symbol decoded; with this much room
    // beyond the record, a record is decoded on that path to its end rather
    // than symbol by symbol through the general loop, which for records of a
    // few hundred bytes would be all of them. The bytes of a stream that would
    // run past the announced length still fail it: the output must end at
    // exactly that length.
    static constexpr size_t kOutputRoom = 258;

    // Inflates one zlib stream of `dataCount` bytes into exactly `count` bytes
    // at `out`, as uncompress does (bytes after the stream's end are not looked
    // at): 1 when it does, 0 when the bytes do not inflate to exactly that
    // length, -1 when no stream can be made. `out` holds `count` +
    // kOutputRoom bytes; those past `count` may be overwritten either way.
    int inflateExactly(const uint8_t* data, size_t dataCount, uint8_t* out, size_t count) {
        if (!ready()) return -1;
        mStream.next_in = const_cast<Bytef*>(data);
        mStream.avail_in = static_cast<uInt>(dataCount);
        mStream.next_out = out;
        mStream.avail_out = static_cast<uInt>(count + kOutputRoom);
        return inflate(&mStream, Z_FINISH) == Z_STREAM_END && mStream.total_out == count ? 1 : 0;
    }

private:
    bool ready() {
        if (mMade) return inflateReset(&mStream) == Z_OK;
        mMade = inflateInit(&mStream) == Z_OK;
        return mMade;
    }

    z_stream mStream{};
    bool mMade = false;
};
