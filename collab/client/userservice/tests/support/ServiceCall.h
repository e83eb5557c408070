#pragma once

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace userservicetest {

// One user-service request as the client's request layer makes it: a request
// message with an id and fields, run through ServerRequest, and its reply
// read field by field.
class ServiceCall {
public:
    // A request with message id `id`.
    explicit ServiceCall(int32_t id);
    // A request message without a header (no block).
    struct NoHeader {};
    explicit ServiceCall(NoHeader);
    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;

    ServiceCall& Text(const std::string& text);
    template <class Record>
    ServiceCall& With(const Record& record) {
        m_request.WriteBytes(&record, sizeof record);
        return *this;
    }
    ServiceCall& Bytes(const std::string& bytes);

    // Runs ServerRequest and gives its result.
    int Run();

    // The next reply field as text; nullopt when none is left.
    std::optional<std::string> NextText();
    // The next reply field when it holds exactly `size` bytes.
    std::optional<std::string> NextBytes(std::size_t size);
    template <class Record>
    std::optional<Record> NextRecord() {
        Record record{};
        if (m_reply.ReadBytes(&record, sizeof record) != 0) return std::nullopt;
        return record;
    }
    // True when every reply field was read.
    bool AtEnd() const;
    // The reply fields not read yet, each as its bytes (texts without their
    // terminator), in order; nothing is consumed.
    std::vector<std::string> Fields() const;

private:
    CAutoBuf m_requestBlock;
    CMsgContent m_request;
    CAutoBuf m_replyBlock;
    CMsgContent m_reply;
};

}  // namespace userservicetest
