#pragma once

#include "net/http/CRkHttpCurl.h"
#include "net/tcp/CConnRes.h"

#include <cstdint>
#include <string>

// The login request: what the caller logs in with.
struct HttpLoginRequest {
    int subSystemId = 0;
    std::string subSystemName;
    std::string loginName;
    std::string password;
    std::string userId;
};

// The login answer: the OpStatus header and, after "SUCCESS", the members of
// the reply body.
struct HttpLoginAnswer {
    std::string status;
    std::string userId;
    std::string password;
    std::string accessToken;
};

// A database operation: the request message's id, its database name and SQL
// text, the session's bearer token and the compress flag.
struct HttpDbRequest {
    int funcId = 0;
    std::string dbName;
    std::string sql;
    std::string token;
    int compress = 0;
};

// The database answer: the status text and the OpResult number.
struct HttpDbAnswer {
    std::string status;
    int32_t result = 0;
};

// The request operations of the HTTP transport over four request slots. A
// request runs on a slot it has taken from the pool (CUrlRes) and given back
// when it ends; each slot's transfer object is touched only by the request
// that holds it. Results: 0, or -1 / -2 as each operation says.
class CHttpThread {
public:
    static constexpr int kSlotCount = 4;

    // Initialises libcurl globally: 0, or -1.
    static int InitCurl();
    // Cleans libcurl up globally.
    static void FiniCurl();

    // Puts the records of slots 0 to 3 into the pool, in that order.
    static void AddSlots();

    // Releases the slot's handle: 0, or -1 for a slot outside 0-3 or without handle.
    static int CleanUp(int slot);
    // Releases the handles of every slot that is free now, under the pool's lock.
    static void CleanUpFreeSlots();

    // Sends the login; fills `answer`. 0 on HTTP status 200; -1 for another
    // status; -2 when the handle cannot be created or the transfer fails
    // (the latter after the message box).
    static int LoginworkPost(const std::string& baseUrl, const std::string& path, const HttpLoginRequest& request,
                             HttpLoginAnswer& answer, int slot);

    // Sends a database operation; the reply body goes to `resultFile`. 0 on
    // HTTP status 200; -1 for another status, a failed transfer (after the
    // message box) or a result file that cannot be created; -2 when the
    // handle cannot be created.
    static int DbworkPost(const std::string& baseUrl, const std::string& path, const std::string& resultFile,
                          const HttpDbRequest& request, HttpDbAnswer& answer, int slot);

    // Asks the user type; 0 on HTTP status 200 (the body read as a decimal
    // number into `userType`); -1 for another status; -2 when the handle
    // cannot be created or the transfer fails (after the message box).
    static int UserTypeGet(const std::string& baseUrl, const std::string& path, const std::string& token,
                           int& userType, int slot);

    // The pool of free slots.
    static CConnRes& UrlRes();
    // The transfer object of a slot (0-3).
    static CRkHttpCurl& Curl(int slot);
};

// Takes a free slot for the life of the object and gives it back at the end.
class CUrlSlotLease {
public:
    CUrlSlotLease() : m_slot(CHttpThread::UrlRes().GetRes()) {}
    ~CUrlSlotLease() {
        if (m_slot >= 0) CHttpThread::UrlRes().PutRes(m_slot);
    }
    CUrlSlotLease(const CUrlSlotLease&) = delete;
    CUrlSlotLease& operator=(const CUrlSlotLease&) = delete;

    // The slot, or -1 when none was free.
    int Slot() const { return m_slot; }

private:
    int m_slot;
};
