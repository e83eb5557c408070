/*
 * Builds a request field by field, runs it through ServerRequest in the same process and takes the
 * reply apart. Fields must be added in the order in which the service reads them. The Next methods
 * consume the reply, while Fields walks the unread bytes itself and leaves the read position
 * alone.
 */
#include "ServiceCall.h"

#include "collab/client/userservice/ServerRequest.h"
#include "collab/common/MsgByteOrder.h"

namespace userservicetest {

namespace {
constexpr uint32_t kBlockSize = 256 * 1024;
}

ServiceCall::ServiceCall(int32_t id)
    : m_requestBlock(kBlockSize), m_request(m_requestBlock), m_replyBlock(kBlockSize), m_reply(m_replyBlock) {
    m_request.SetMsgId(static_cast<uint32_t>(id));
}

ServiceCall::ServiceCall(NoHeader)
    : m_requestBlock(0), m_request(m_requestBlock), m_replyBlock(kBlockSize), m_reply(m_replyBlock) {}

ServiceCall& ServiceCall::Text(const std::string& text) {
    m_request.WriteString(text.c_str());
    return *this;
}

ServiceCall& ServiceCall::Bytes(const std::string& bytes) {
    m_request.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return *this;
}

int ServiceCall::Run() { return ServerRequest("collab-server", 4000, m_request, m_reply); }

std::optional<std::string> ServiceCall::NextText() {
    std::string text;
    if (m_reply.ReadStringTo(text) != 0) return std::nullopt;
    return text;
}

std::optional<std::string> ServiceCall::NextBytes(std::size_t size) {
    std::string bytes(size, '\0');
    if (m_reply.ReadBytes(bytes.data(), static_cast<uint32_t>(size)) != 0) return std::nullopt;
    return bytes;
}

bool ServiceCall::AtEnd() const {
    return m_reply.GetFifo().GetReadPosition() >= m_reply.GetFifo().GetWritePosition();
}

std::vector<std::string> ServiceCall::Fields() const {
    // A field is a 32-bit length, the bytes and one terminating byte.
    const CFIFOClass& fifo = m_reply.GetFifo();
    std::vector<std::string> fields;
    uint32_t at = fifo.GetReadPosition();
    const uint32_t end = fifo.GetWritePosition();
    // Even an empty field takes 5 bytes, so fewer than that cannot hold one.
    while (at + 5 <= end) {
        const uint32_t length = collab::LoadLe32(fifo.GetData() + at);
        // Comparing with the bytes left avoids the overflow that adding a huge length to the
        // position could cause. A field that runs past the end stops the walk.
        if (length > end - at - 5) break;
        fields.emplace_back(reinterpret_cast<const char*>(fifo.GetData() + at + 4), length);
        at += length + 5;
    }
    return fields;
}

}  // namespace userservicetest
