/*
 * Turns calls into numbered messages for the user service and the replies back into records, texts
 * and small result codes. A WrapperExchange carries one request: its fields are written in the
 * order the service reads them, Send passes it to the installed dispatcher or, without one, to
 * ServerRequest, and the first reply field becomes the code. What follows in the reply must then
 * be read in order. GetServerDbType and the link options go past the dispatcher to the transport.
 * Server, port and offline mode come from the login state, and a mutex guards the shared
 * dispatcher.
 */
#include "collab/client/userservice/RequestWrappers.h"

#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/ServerRequest.h"
#include "collab/common/CAutoBuf.h"
#include "collab/common/CMsgContent.h"
#include "net/call/BqsServer.h"
#include "net/http/Webrelay.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <mutex>

namespace userrequest {

namespace {

// The blocks are allocated at these sizes for each request and are not enlarged here, so the size
// chosen for a message limits how many records its answer can bring back.
constexpr uint32_t kRequestBytes = 1024;
constexpr uint32_t kSmallReply = 1024;
constexpr uint32_t kIdListReply = 10240;
constexpr uint32_t kListReply = 102400;
constexpr uint32_t kUserListReply = 1024000;

std::mutex& DispatcherMutex() {
    static std::mutex mutex;
    return mutex;
}

// An empty function, the state before the first installation, means that requests go to
// ServerRequest.
RequestDispatcher& InstalledDispatcher() {
    static RequestDispatcher dispatcher;
    return dispatcher;
}

bool IsOfflineMode() { return userservice::CurrentLoginState().IsOffline(); }

// One request of a wrapper and its reply.
class WrapperExchange {
public:
    WrapperExchange(int32_t id, uint32_t replyBytes)
        : m_requestBlock(kRequestBytes), m_request(m_requestBlock), m_replyBlock(replyBytes), m_reply(m_replyBlock) {
        m_request.SetMsgId(static_cast<uint32_t>(id));
    }

    WrapperExchange& Text(const std::string& text) {
        // An empty text travels as a single space. NextText turns it back on the reading side, and
        // SetUserMac in the service takes such an address as none given.
        m_request.WriteString(text.empty() ? " " : text.c_str());
        return *this;
    }
    WrapperExchange& Number(int32_t value) { return Text(std::to_string(value)); }
    // The record goes out as its raw bytes, so both ends must share the same layout and size, and
    // Record must be a plain structure without pointers or strings.
    template <class Record>
    WrapperExchange& WithRecord(const Record& record) {
        m_request.WriteBytes(&record, sizeof record);
        return *this;
    }

    // Hands the request to the dispatcher; true when it was served, and then
    // the first reply field is read as the code.
    bool Send() {
        RequestDispatcher dispatcher;
        {
            // The dispatcher is copied under the lock and called after it is released. A slow
            // request therefore does not hold up others, and a dispatcher may itself send requests
            // or install another one without a deadlock.
            std::lock_guard<std::mutex> lock(DispatcherMutex());
            dispatcher = InstalledDispatcher();
        }
        const LoginState& state = userservice::CurrentLoginState();
        int result = -1;
        // An exception counts as a request that was not served, so callers see only false and need
        // no handler of their own for the dispatch.
        try {
            result = dispatcher ? dispatcher(state.serverName, state.serverPort, m_request, m_reply)
                                : ServerRequest(state.serverName, state.serverPort, m_request, m_reply);
        } catch (...) {
            result = -1;
        }
        if (result != 0) return false;
        // This uses up the first field, so the reads after Send start at the data behind the code.
        // Without a served request the code stays 0.
        m_code = platform::readDecimalInt(m_reply.ReadString());
        return true;
    }

    int32_t Code() const { return m_code; }
    CMsgContent& Reply() { return m_reply; }

    // The next reply field read as `count` records back to back; null when
    // the count is below 1 or the field does not hold exactly that many. A
    // count beyond what the reply holds is refused before anything is
    // allocated.
    template <class Record>
    std::unique_ptr<Record[]> Records(int32_t count) {
        if (count < 1) return nullptr;
        const CFIFOClass& fifo = m_reply.GetFifo();
        // The product is formed in 64 bits because a large count times the record size could wrap
        // in 32 bits and slip through the check below.
        const uint64_t bytes = uint64_t{static_cast<uint32_t>(count)} * sizeof(Record);
        // The positions are unsigned, so the comparison keeps the difference from wrapping to a
        // huge number when nothing is left to read.
        const uint32_t left =
            fifo.GetWritePosition() > fifo.GetReadPosition() ? fifo.GetWritePosition() - fifo.GetReadPosition() : 0;
        if (bytes > left) return nullptr;
        auto records = std::make_unique<Record[]>(static_cast<std::size_t>(count));
        // The size check above does not prove that the field itself has this length; ReadBytes
        // decides that, and any answer but 0 drops the array.
        if (m_reply.ReadBytes(records.get(), static_cast<uint32_t>(bytes)) != 0) return nullptr;
        return records;
    }

    // The next reply field as text; a single space (an empty value) reads as
    // an empty text.
    std::string NextText() {
        std::string text = m_reply.ReadString();
        return text == " " ? std::string() : text;
    }

private:
    // Members are built in the order of declaration, and each message is built on its block, so a
    // block must stay declared before its message.
    CAutoBuf m_requestBlock;
    CMsgContent m_request;
    CAutoBuf m_replyBlock;
    CMsgContent m_reply;
    int32_t m_code = 0;
};

// Whether a list request is refused in the offline modes.
enum class OfflineGuard { none, refuse };

// A list request with one text field: the records when the code is a count
// above 0 and the reply holds them; `count` is set to their number (0 when
// there are none). With `failed`, tells a failed request from an empty
// answer: set when the request was refused offline or not served, answered a
// negative code (an exception) or fewer records than its count, or when a
// query of the service failed while it was served (answered like an empty
// result).
template <class Record>
std::unique_ptr<Record[]> AskList(int32_t id, uint32_t replyBytes, const std::string& field, int32_t& count,
                                  OfflineGuard guard, bool* failed = nullptr) {
    // The count and the failure flag get their pessimistic values first, so that each early return
    // below already leaves the right answer behind.
    count = 0;
    if (failed) *failed = true;
    if (guard == OfflineGuard::refuse && IsOfflineMode()) return nullptr;
    // The counter belongs to the calling thread, so the comparison notices failed statements only
    // when the dispatcher serves the request on this same thread.
    const uint64_t failuresBefore = userservice::FailedStatementsOnThisThread();
    WrapperExchange exchange(id, replyBytes);
    exchange.Text(field);
    if (!exchange.Send()) return nullptr;
    std::unique_ptr<Record[]> records = exchange.Records<Record>(exchange.Code());
    // The count is taken over only together with the records. A code of 3 with room for just two
    // records gives null, a count of 0 and a set failure flag, while a code of 0 with no failed
    // statement is a true empty answer.
    if (records) count = exchange.Code();
    if (failed) {
        *failed = exchange.Code() < 0 || (exchange.Code() > 0 && !records) ||
                  userservice::FailedStatementsOnThisThread() != failuresBefore;
    }
    return records;
}

// Sends the exchange: 1 when it was served and its code is above 0.
int CodeAboveZero(WrapperExchange& exchange) { return exchange.Send() && exchange.Code() > 0 ? 1 : 0; }

// Sends the exchange: 1 when it was served and its code is 1.
int CodeIsOne(WrapperExchange& exchange) { return exchange.Send() && exchange.Code() == 1 ? 1 : 0; }

// A write that answers the stored record after "1": 1 with `record`
// replaced when the code is above 0 (the record kept when the reply does not
// hold one of its size).
template <class Record>
int StoreAndReadBack(WrapperExchange& exchange, Record& record) {
    // The caller's record is replaced as a whole, which is how values filled in by the service,
    // such as a new key, get back to the caller. A reply without a readable record still counts as
    // stored, since the code has already confirmed the write.
    if (CodeAboveZero(exchange) != 1) return 0;
    Record stored{};
    if (exchange.Reply().ReadBytes(&stored, sizeof stored) == 0) record = stored;
    return 1;
}

// Link options: messages -1 and -2 that the TCP client answers itself.
bool AskTcpClient(CMsgContent& request, CMsgContent& reply) {
    // These messages skip the dispatcher and the choice of transport, because it is the TCP client
    // in this process that answers them.
    const LoginState& state = userservice::CurrentLoginState();
    return NetworkTransMsg(state.serverName, state.serverPort, request, reply) == 0;
}

}  // namespace

void SetRequestDispatcher(RequestDispatcher dispatcher) {
    // A request already under way goes on with the copy it took in Send; the new dispatcher serves
    // the requests that start after this.
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    InstalledDispatcher() = std::move(dispatcher);
}

std::unique_ptr<CTeamadminInfo[]> GetDepartUsers(const std::string& departId, int32_t& count, bool* failed) {
    // Refused offline, this gives null with a count of 0 and, when the caller passed a flag, a
    // failure instead of an empty department.
    return AskList<CTeamadminInfo>(1000, kUserListReply, departId, count, OfflineGuard::refuse, failed);
}

std::unique_ptr<CTeamadminInfo[]> GetUsersByCondition(int32_t& count, const std::string& condition, bool* failed) {
    return AskList<CTeamadminInfo>(1001, kUserListReply, condition, count, OfflineGuard::refuse, failed);
}

int ReadUsersByCondition(int32_t count, const std::string& condition, CTeamadminInfo* buffer) {
    // The offline check comes before the check of the arguments, so -1 is answered offline even
    // for a missing buffer.
    if (IsOfflineMode()) return -1;
    if (!buffer || count < 1) return 0;
    WrapperExchange exchange(1001, kUserListReply);
    exchange.Text(condition);
    // The code must equal the caller's count exactly. With room for 5 and an answer of 4 or 6
    // users the result is 0 and the buffer is left untouched.
    if (!exchange.Send() || exchange.Code() != count) return 0;
    // Only a reply of exactly the caller's count fills the caller's buffer.
    const std::unique_ptr<CTeamadminInfo[]> users = exchange.Records<CTeamadminInfo>(count);
    if (!users) return 0;
    std::copy(users.get(), users.get() + count, buffer);
    return 1;
}

std::unique_ptr<DepartInfo[]> GetSubDeparts(int32_t& count, const std::string& parentId, bool* failed) {
    return AskList<DepartInfo>(1002, kListReply, parentId, count, OfflineGuard::refuse, failed);
}

std::unique_ptr<DepartInfo[]> GetDepartsByCondition(int32_t& count, const std::string& condition, bool* failed) {
    return AskList<DepartInfo>(1003, kListReply, condition, count, OfflineGuard::refuse, failed);
}

int IsUserInDepart(const std::string& departId, const std::string& userId) {
    WrapperExchange exchange(1004, kSmallReply);
    // The message carries the user id first and the department second, the reverse of this
    // function's parameters.
    exchange.Text(userId).Text(departId);
    return CodeIsOne(exchange);
}

std::unique_ptr<RkCoChar15[]> GetSubDepartIds(const std::string& departId, int32_t& count) {
    // Offline mode is not checked here, so the request is still handed on and the dispatcher or
    // ServerRequest decides what comes back. IsUserInDepart does the same, and the membership walk
    // relies on both.
    return AskList<RkCoChar15>(1005, kIdListReply, departId, count, OfflineGuard::none);
}

int AddUser(CTeamadminInfo& user) {
    // The value -1 sets an offline refusal apart from 0, a write that failed. Callers must
    // therefore compare with 1 and not merely test for non-zero.
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1010, kSmallReply);
    exchange.WithRecord(user);
    return StoreAndReadBack(exchange, user);
}

int ModifyUser(const CTeamadminInfo& user, int32_t mask) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1012, kSmallReply);
    // The mask follows the record and tells the service which parts of it to store; the password
    // change, for example, sends 16 with only the id and the password field filled in.
    exchange.WithRecord(user).Number(mask);
    return CodeAboveZero(exchange);
}

int DeleteUser(const std::string& userId) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1013, kSmallReply);
    exchange.Text(userId);
    return CodeAboveZero(exchange);
}

int AddDepart(const std::string& parentId, DepartInfo& depart) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1020, kSmallReply);
    // The parent id must come before the record, as the fields have no names and are told apart
    // only by position.
    exchange.Text(parentId).WithRecord(depart);
    return StoreAndReadBack(exchange, depart);
}

int ModifyDepart(const DepartInfo& depart) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1021, kSmallReply);
    exchange.WithRecord(depart);
    return CodeAboveZero(exchange);
}

int DeleteDepart(const std::string& departId) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1022, kSmallReply);
    exchange.Text(departId);
    return CodeAboveZero(exchange);
}

int AddDepartUser(const std::string& departId, const std::string& userId) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1023, kSmallReply);
    // Both membership writes send the department first and the user second, unlike the membership
    // question 1004.
    exchange.Text(departId).Text(userId);
    return CodeAboveZero(exchange);
}

int RemoveDepartUser(const std::string& departId, const std::string& userId) {
    if (IsOfflineMode()) return -1;
    WrapperExchange exchange(1024, kSmallReply);
    exchange.Text(departId).Text(userId);
    return CodeAboveZero(exchange);
}

int32_t GetServerDbType() {
    const LoginState& state = userservice::CurrentLoginState();
    // The results match what the user type query expects: -1 in an offline mode, 0 when the
    // transfer failed, else the type.
    if (state.IsOffline()) return -1;
    CAutoBuf requestBlock(kRequestBytes);
    CAutoBuf replyBlock(kSmallReply);
    CMsgContent request(requestBlock);
    CMsgContent reply(replyBlock);
    request.SetMsgId(1025);
    std::string type;
    // The server's type has to be known before sending, since it selects the HTTP or the TCP
    // transport below.
    CBqsServer::GetServerType(type, state.serverName, state.serverPort);
    const int sent = platform::equalsNoCaseGbk(type, "WEB_IIS")
                         ? HttpworkTransMsg(state.serverName, state.serverPort, request, reply, 0)
                         : NetworkTransMsg(state.serverName, state.serverPort, request, reply);
    if (sent != 0) return 0;
    return platform::readDecimalInt(reply.ReadString());
}

std::unique_ptr<ManagerInfo[]> GetManagers(int32_t& count, const std::string& condition) {
    // The offline modes are not checked here, nor in AddManager and DeleteManager, while GetRights
    // and HasManagerRight refuse. A rights cache loaded offline can thus hold managers but no
    // rights.
    return AskList<ManagerInfo>(1027, kListReply, condition, count, OfflineGuard::none);
}

int AddManager(ManagerInfo& manager) {
    WrapperExchange exchange(1028, kSmallReply);
    exchange.WithRecord(manager);
    // On success the caller's record is replaced by the stored one, so its ManagerID is valid for
    // a later DeleteManager.
    return StoreAndReadBack(exchange, manager);
}

int DeleteManager(int32_t managerId) {
    WrapperExchange exchange(1029, kSmallReply);
    exchange.Number(managerId);
    return CodeAboveZero(exchange);
}

int HasManagerRight(const std::string& userId, int32_t rightType) {
    // Offline this answers 0 and not -1, so a caller that tests the result as a yes or no does not
    // read the refusal as a granted right.
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1030, kSmallReply);
    exchange.Text(userId).Number(rightType);
    return CodeIsOne(exchange);
}

std::unique_ptr<RkCoChar15[]> GetUserDepartIds(const std::string& userId, int32_t& count) {
    return AskList<RkCoChar15>(1031, kListReply, userId, count, OfflineGuard::refuse);
}

int CountUsers(int32_t& count) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1032, kListReply);
    // No field is sent with this message. An answer of 0 users is treated like a failure, and in
    // both cases the caller's count keeps its old value.
    if (!exchange.Send() || exchange.Code() < 1) return 0;
    count = exchange.Code();
    return 1;
}

int SetUserMacBinding(const std::string& userId, int32_t lockState, const std::string& address) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1033, kSmallReply);
    // An empty address is sent as a single space, which leaves a stored address as it is and
    // changes just the lock state.
    exchange.Text(userId).Number(lockState).Text(address);
    return CodeIsOne(exchange);
}

int ClearUserMac(const std::string& userId) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1034, kSmallReply);
    exchange.Text(userId);
    return CodeIsOne(exchange);
}

int GetUserMacBinding(const std::string& userId, int32_t& lockState, std::string& address) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1035, kSmallReply);
    exchange.Text(userId);
    // The outputs are written only after this check, so a failure leaves the caller's values
    // alone.
    if (CodeIsOne(exchange) != 1) return 0;
    // The two reads depend on their order: the lock state comes first in the reply and the address
    // second.
    lockState = platform::readDecimalInt(exchange.NextText());
    address = exchange.NextText();
    return 1;
}

int SetUserDeleted(const std::string& userId, int32_t flag) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1036, kSmallReply);
    exchange.Text(userId).Number(flag);
    return CodeIsOne(exchange);
}

int GetProductVersion(const std::string& productId, std::string& version, std::string& installPath,
                      std::string& notes) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1037, kSmallReply);
    exchange.Text(productId);
    if (CodeIsOne(exchange) != 1) return 0;
    // The three texts are taken in the order GetVersionInfo writes them; a single space in any of
    // them comes back as an empty text.
    version = exchange.NextText();
    installPath = exchange.NextText();
    notes = exchange.NextText();
    return 1;
}

int SaveRight(const RightInfo& right) {
    if (IsOfflineMode()) return 0;
    WrapperExchange exchange(1038, kSmallReply);
    // The whole record is sent because the service needs its six identifying fields to choose
    // between inserting and updating.
    exchange.WithRecord(right);
    return CodeAboveZero(exchange);
}

std::unique_ptr<RightInfo[]> GetRights(int32_t& count, const std::string& condition) {
    return AskList<RightInfo>(1039, kListReply, condition, count, OfflineGuard::refuse);
}

int GetNetLinkOption(const std::string& key, std::string& value) {
    if (IsOfflineMode()) return 0;
    CAutoBuf requestBlock(kRequestBytes);
    CAutoBuf replyBlock(kSmallReply);
    CMsgContent request(requestBlock);
    CMsgContent reply(replyBlock);
    // The message id is unsigned, so -1 travels as 0xFFFFFFFF and -2 as 0xFFFFFFFE, far from the
    // numbers of the service's own messages.
    request.SetMsgId(static_cast<uint32_t>(-1));
    request.WriteString(key.c_str());
    // The reply is read only when the transfer succeeded, and `value` is set only after a code of
    // 1. Here the texts are passed as they are, without the single space for an empty one.
    if (!AskTcpClient(request, reply) || platform::readDecimalInt(reply.ReadString()) != 1) return 0;
    value = reply.ReadString();
    return 1;
}

int SetNetLinkOption(const std::string& key, const std::string& value) {
    if (IsOfflineMode()) return 0;
    CAutoBuf requestBlock(kRequestBytes);
    CAutoBuf replyBlock(kSmallReply);
    CMsgContent request(requestBlock);
    CMsgContent reply(replyBlock);
    request.SetMsgId(static_cast<uint32_t>(-2));
    request.WriteString(key.c_str());
    request.WriteString(value.c_str());
    // The short circuit keeps an unanswered reply from being read; a failed transfer and a code
    // other than 1 both give 0.
    return AskTcpClient(request, reply) && platform::readDecimalInt(reply.ReadString()) == 1 ? 1 : 0;
}

}  // namespace userrequest
