// The exchange of one request and its reply over a connected slot.
#include "collab/common/MsgByteOrder.h"
#include "net/tcp/ClientThread.h"
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/PartFile.h"
#include "net/tcp/TConfirmData.h"
#include "net/tcp/TransferFiles.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

std::atomic<uint32_t> g_serialNumber{0};

void LogRecv(uint16_t counter, const unsigned char* packet) {
    TConfirmData header(const_cast<unsigned char*>(packet));
    LogPrint(5, "    recv: lct=%d rct=%d,len=%d", counter, header.GetID(), static_cast<int>(header.GetInfoLen()));
}

void LogSend(uint16_t counter, uint32_t length) {
    LogPrint(5, "    send: lct=%d,len=%d", counter, static_cast<int>(length));
}

// The state of one exchange.
class Exchange {
public:
    Exchange(CMsgContent& request, CMsgContent& reply, int slot)
        : m_request(request), m_reply(reply), m_slotNumber(slot), m_slot(CClientThread::Slot(slot)),
          m_timeout(sockrelay::ExchangeTimeoutMs()), m_serial(++g_serialNumber) {}

    // The send phase: 0 when the receive phase may follow, else the result.
    int Send(int& uploadFile);
    // The receive phase: 0 when the reply is filled, else the result.
    int Receive();

private:
    int Fail(int error);
    uint32_t SendControl(const char* info, uint32_t length);
    int BeginReplyFile(const unsigned char* info, uint32_t length);
    int AppendToMemory(const unsigned char* info, uint32_t length);
    int FillReply();

    CMsgContent& m_request;
    CMsgContent& m_reply;
    const int m_slotNumber;
    ClientSlot& m_slot;
    const uint32_t m_timeout;
    const uint32_t m_serial;
    uint32_t m_inMemory = 0;
    uint64_t m_written = 0;
    bool m_toFile = false;
    relay::PartFile m_outFile;  // the reply's file until it is complete
    std::string m_outPath;
};

int Exchange::Fail(int error) {
    LogPrint(0, "    (%d) (ThreadID=%d) CClientThread::MyFile 函数错误%d -------- ", m_serial, m_slotNumber, error);
    return error == 2 ? -10102 : -1;
}

uint32_t Exchange::SendControl(const char* info, uint32_t length) {
    unsigned char packet[40];
    uint32_t packetLength = relay::BuildPacket(packet, static_cast<uint16_t>(m_slot.counter + 10000), info, length);
    uint32_t sent = m_slot.connection.Send(packet, packetLength, m_timeout);
    LogSend(m_slot.counter, packetLength);
    return sent;
}

int Exchange::Send(int& uploadFile) {
    unsigned char* buffer = m_slot.buffer.get();
    const uint32_t wireSize = m_request.GetWireSize();
    const uint32_t inBuffer = std::min(m_request.GetInBufferSize(), wireSize);
    LogPrint(5, " Package: ulRealSize=%d,ulAlready=%d", static_cast<int>(wireSize), 0);
    LogPrint(4, "[%02d]CClientThread::MyFile (HANDLE:0x%08X)", m_slotNumber,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&m_slot.connection)));

    unsigned char initInfo[19] = {};
    std::memcpy(initInfo, relay::kInitText, 14);
    collab::StoreLe32(initInfo + 15, wireSize);
    if (SendControl(reinterpret_cast<const char*>(initInfo), sizeof initInfo) < relay::kInitLen) {
        if (uploadFile >= 0) ::close(uploadFile);
        uploadFile = -1;
        return -10101;
    }
    ++m_slot.counter;
    LogPrint(4, "    (%d) (ThreadID=%d)  Begin Send", m_serial, m_slotNumber);

    uint32_t already = 0;
    uint32_t chunkLimit = 0;
    uint64_t fileOffset = 0;
    uint32_t builtBytes = 0;
    int error = 0;
    // The server's answers are read beside the buffer, which may already hold the next chunk.
    unsigned char answer[relay::kAckLen];
    // The next chunk of the file, read into the buffer while the server took the one before.
    sockrelay::FileReadAhead ahead;
    while (already < wireSize) {
        std::memset(answer, 0, relay::kAckLen);
        uint32_t got = m_slot.connection.Recv(answer, relay::kAckLen, m_timeout);
        if (got > 0) {
            LogRecv(m_slot.counter, answer);
            TConfirmData ack(answer);
            bool good = got == relay::kAckLen && ack.GetID() == m_slot.counter && ack.GetInfoLen() == 9 &&
                        std::memcmp(ack.GetInfo(), "next", 5) == 0;
            if (good && already == 0) chunkLimit = collab::LoadLe32(ack.GetInfo() + 5) - 1;
            // A limit of 0 would send empty chunks for ever.
            if (!good || chunkLimit == 0) {
                error = 1;
                break;
            }
        }
        LogPrint(5, "    -- ulRealSize=%d,ulAlready=%d", static_cast<int>(wireSize), static_cast<int>(already));
        if (got == 0) {
            error = 2;
            break;
        }

        unsigned char* payload = buffer + TConfirmData::kHeadLen;
        const uint32_t most = std::min(chunkLimit, CClientThread::kMaxLaterChunk);
        uint32_t count = 0;
        if (already == 0) {
            m_request.ReadImage(0, payload, std::min(chunkLimit, inBuffer), &count);
        } else if (already < inBuffer) {
            LogPrint(5, "    -- 31 --");
            m_request.ReadImage(already, payload, std::min(most, inBuffer - already), &count);
        } else {
            LogPrint(5, "    -- 33 --");
            uploadFile = sockrelay::TakeFileAhead(uploadFile, fileOffset, ahead, payload, most, &count);
            fileOffset += count;
        }
        ahead = sockrelay::FileReadAhead{};
        if (count == 0) break;  // the file ended early
        uint32_t packetLength = relay::BuildPacket(buffer, static_cast<uint16_t>(m_slot.counter + 10000), payload, count);
        if (packetLength > builtBytes) builtBytes = packetLength;
        m_slot.connection.Send(buffer, packetLength, m_timeout);
        already += count;
        LogSend(m_slot.counter, packetLength);
        ++m_slot.counter;
        // The chunk sent is in the socket's hands: while the server takes it, the next chunk of the file is
        // read into the buffer, to go as soon as the server asks for it (unless the file changed meanwhile).
        if (already < wireSize && already >= inBuffer) {
            sockrelay::ReadFileAhead(uploadFile, fileOffset, payload, most, ahead);
            builtBytes = std::max(builtBytes, TConfirmData::kHeadLen + ahead.count);
        }
    }
    if (error == 0) {
        LogPrint(4, "    (%d) (ThreadID=%d)  End Send", m_serial, m_slotNumber);
        LogPrint(5, "  + SendResult: ulAlready=%d, ulRealSize=%d", static_cast<int>(already), static_cast<int>(wireSize));
        if (already >= wireSize) {
            std::memset(buffer, 0, relay::kAckLen);
            if (m_slot.connection.Recv(buffer, relay::kAckLen, m_timeout) > 0) LogRecv(m_slot.counter, buffer);
            SendControl(relay::kEndText, 11);
        }
    }
    if (uploadFile >= 0) ::close(uploadFile);
    uploadFile = -1;
    // The chunks were built in the slot's buffer; a login's user record
    // (with its password digest) is not left there.
    std::memset(buffer, 0, builtBytes);
    return error == 0 ? 0 : Fail(error);
}

int Exchange::AppendToMemory(const unsigned char* info, uint32_t length) {
    if (uint64_t{m_inMemory} + length >= CClientThread::kReceiveBufferSize) return 5;
    std::memcpy(m_slot.buffer.get() + m_inMemory, info, length);
    m_inMemory += length;
    return 0;
}

int Exchange::BeginReplyFile(const unsigned char* info, uint32_t length) {
    const char* named = m_reply.GetLocalFile();
    std::string serverName;
    if (length > CMsgContentBase::kNameOffset) {
        const char* field = reinterpret_cast<const char*>(info + CMsgContentBase::kNameOffset);
        serverName.assign(field, strnlen(field, CMsgContentBase::kNameSize));
    }
    const bool callerFile = named && named[0] != '\0';
    if (!callerFile && serverName.empty()) return 0;
    if (callerFile) {
        m_outPath = named;
    } else {
        // The server names a file for the download folder: only a plain name
        // is accepted, so that no reply can write outside that folder.
        if (!sockrelay::IsPlainServerFileName(serverName) || serverName.size() >= CMsgContentBase::kNameSize) {
            LogPrint(1, "    (%d) (ThreadID=%d) CClientThread::MyFile 错误  -------- reply file name refused", m_serial,
                     m_slotNumber);
            return 8;
        }
        m_outPath = sockrelay::DownloadFolder() + "/" + serverName;
    }
    sockrelay::MakeFileFolders(m_outPath, 0);
    // A name the server chose never writes through a symbolic link.
    if (!m_outFile.Open(sockrelay::PathOfText(m_outPath), callerFile, 0644)) {
        LogPrint(1, "    (%d) (ThreadID=%d) CClientThread::MyFile 错误  -------- End Recv hFileToWrite is INVALID", m_serial,
                 m_slotNumber);
        return 8;
    }
    LogPrint(4, "    (%d) (ThreadID=%d)  End Recv ( hFileToWrite = %d, sTmpRecvFileName=%s )", m_serial, m_slotNumber,
             m_outFile.Descriptor(), m_outPath.c_str());
    m_reply.SetLocalFile(m_outPath.c_str(), 1);
    m_reply.SetFirstFileFlag(0);
    m_toFile = true;
    return 0;
}

int Exchange::FillReply() {
    const unsigned char* image = m_slot.buffer.get();
    if (m_inMemory < CMsgContentBase::kHeaderSize) return 8;
    const uint32_t received = static_cast<uint32_t>(m_inMemory + m_written - 13);
    const uint32_t msgLength = collab::LoadLe32(image + CMsgContentBase::kMsgLengthOffset);
    const uint32_t bodyLength = m_inMemory - CMsgContentBase::kHeaderSize;
    if (msgLength < 256 || msgLength - 256 > bodyLength) return 8;
    if (m_reply.ResetForReply() != 0) return 8;
    // A body that the reply's block cannot hold is an error, never dropped.
    if (bodyLength > 0 && m_reply.SetBody(image + CMsgContentBase::kHeaderSize, bodyLength) != 0) {
        LogPrint(0, "    (%d) (ThreadID=%d) reply body of %d bytes does not fit the reply block", m_serial, m_slotNumber,
                 static_cast<int>(bodyLength));
        return 8;
    }
    m_reply.SetMsgId(collab::LoadLe32(image + CMsgContentBase::kMsgIdOffset));
    m_reply.SetTotalLength(received);
    m_reply.SetMsgLength(msgLength);
    if (m_reply.GetFifo().SetWritePosition(msgLength - 256) != 0) return 8;
    if (m_toFile) {
        m_reply.SetLocalFile(m_outPath.c_str(), 0);
        if (m_written == 0) {
            // A reply that brought no file bytes leaves no file.
            m_outFile.Discard();
            std::error_code ec;
            std::filesystem::remove(sockrelay::PathOfText(m_outPath), ec);
        } else if (!m_outFile.Commit()) {
            LogPrint(1, "    (%d) (ThreadID=%d) CClientThread::MyFile 错误  -------- %s not replaced", m_serial, m_slotNumber,
                     m_outPath.c_str());
            return 8;
        }
    }
    return 0;
}

int Exchange::Receive() {
    // The slot keeps its packet buffer between exchanges: a fresh megabyte
    // for every exchange costs more in page faults than a small reply takes.
    if (!m_slot.packet) m_slot.packet = std::make_unique_for_overwrite<unsigned char[]>(CClientThread::kPacketBufferSize);
    unsigned char* const packet = m_slot.packet.get();
    LogPrint(4, "    (%d) (ThreadID=%d)  Begin Recv", m_serial, m_slotNumber);
    ++m_slot.counter;
    bool first = true;
    int error = 0;
    for (;;) {
        // The name field of a first packet is read up to offset 279.
        std::memset(packet, 0, TConfirmData::kHeadLen + CMsgContentBase::kHeaderSize);
        TConfirmData header(packet);
        uint32_t got = m_slot.connection.Recv(packet, TConfirmData::kHeadLen, m_timeout);
        uint32_t infoLength = 0;
        unsigned char* info = header.GetInfo();
        if (got > 0) {
            LogRecv(m_slot.counter, packet);
            infoLength = header.GetInfoLen();
            if (got < TConfirmData::kHeadLen || header.GetID() != m_slot.counter || infoLength > CClientThread::kMaxReplyInfo) {
                LogPrint(0, "    TConfirmData::GetHeadLen()=%d nRespondLen=%d", TConfirmData::kHeadLen, static_cast<int>(got));
                LogPrint(0, "    myConfirmData.GetID()=%d usLocalCounter=%d", header.GetID(), m_slot.counter);
                LogPrint(0, "    myConfirmData.GetInfoLen()=%d", static_cast<int>(infoLength));
                error = 4;
                break;
            }
            // A later packet of a reply kept in memory goes straight to its
            // place in the slot's buffer when it fits there.
            if (!first && !m_toFile && uint64_t{m_inMemory} + infoLength < CClientThread::kReceiveBufferSize) {
                info = m_slot.buffer.get() + m_inMemory;
            }
            got = m_slot.connection.Recv(info, infoLength, m_timeout);
            if (got > 0) LogRecv(m_slot.counter, packet);
        }
        // Nothing, or less than announced, arrived in time.
        if (got == 0 || got != infoLength) {
            error = 6;
            break;
        }
        if (infoLength == 11 && std::memcmp(info, relay::kEndText, 11) == 0) {
            LogPrint(4, "    (%d) (ThreadID=%d)  End Recv %s", m_serial, m_slotNumber, relay::kEndText);
            break;
        }
        if (first) {
            first = false;
            if ((error = AppendToMemory(info, infoLength)) != 0) break;
            if ((error = BeginReplyFile(info, infoLength)) != 0) break;
        } else {
            LogPrint(4, "    (%d) (ThreadID=%d)  End Recv second ( bWriteRecvdToFile = %d , ulTotalWrite = %d )", m_serial,
                     m_slotNumber, m_toFile ? 1 : 0, static_cast<int>(m_written));
            if (m_toFile) {
                m_written += infoLength;
                // A server that sends more than its reply announced is not
                // written on without end.
                if (m_inMemory >= 8 && int64_t{m_inMemory} + int64_t(m_written) - 13 >
                                           int64_t{collab::LoadLe32(m_slot.buffer.get() + 4)}) {
                    error = 8;
                    break;
                }
                if (sockrelay::AppendToFile(m_outFile.Descriptor(), info, infoLength, m_written) < 0) {
                    m_outFile.DescriptorClosed();
                    error = 8;
                    break;
                }
            } else if (info != header.GetInfo()) {
                m_inMemory += infoLength;
            } else if ((error = AppendToMemory(info, infoLength)) != 0) {
                break;
            }
        }
        SendControl(relay::kNextText, 4);
        ++m_slot.counter;
    }
    if (error != 0) return Fail(error);

    LogPrint(4, "    (%d) (ThreadID=%d)  End Recv", m_serial, m_slotNumber);
    const int64_t received = int64_t{m_inMemory} + int64_t(m_written) - 13;
    const uint32_t total = m_inMemory >= 8 ? collab::LoadLe32(m_slot.buffer.get() + 4) : 0;
    LogPrint(4, "    (%d) (ThreadID=%d)  End Recv (ulBufLen=%d, (*pulBufLen)=%d)", m_serial, m_slotNumber,
             static_cast<int>(received), static_cast<int>(total));
    if (received != int64_t{total} || (error = FillReply()) != 0) return Fail(8);
    return 0;
}

}  // namespace

int CClientThread::MyFile(CMsgContent& request, CMsgContent& reply, int slot, int uploadFile, int* callerFile) {
    if (slot < 0 || slot >= kSlotCount) return -1;
    Exchange exchange(request, reply, slot);
    int result = exchange.Send(uploadFile);
    if (callerFile) *callerFile = -1;
    if (result != 0) return result;
    return exchange.Receive();
}
