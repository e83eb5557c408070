/*
 * Buffers reply fields in memory, each marked as text or bytes, and replays them in the order
 * added; the mark decides which write call a field gets.
 */
#include "collab/client/userservice/ServiceReply.h"

#include "collab/common/CMsgContent.h"

ServiceReply& ServiceReply::Text(const std::string& text) {
    m_fields.push_back({false, text.empty() ? std::string(" ") : text});
    return *this;
}

ServiceReply& ServiceReply::Bytes(const void* data, std::size_t length) {
    // Copies the data, so the caller's record may be gone before WriteTo runs.
    m_fields.push_back({true, std::string(static_cast<const char*>(data), length)});
    return *this;
}

void ServiceReply::WriteTo(CMsgContent& reply) const {
    for (const Field& field : m_fields) {
        if (field.bytes)
            reply.WriteBytes(field.data.data(), static_cast<uint32_t>(field.data.size()));
        else
            reply.WriteString(field.data.c_str());
    }
}
