#include "net/http/CHttpThread.h"

#include "net/http/HttpMessageText.h"
#include "net/tcp/EventsinkClient.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <curl/curl.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr char kMessageCaption[] = "Webrelay";
constexpr char kPasswordMask[] = "******";

CRkHttpCurl g_curls[CHttpThread::kSlotCount];

bool IsSlot(int slot) { return slot >= 0 && slot < CHttpThread::kSlotCount; }

// The message box of a transfer that reached no answer.
void ShowUnreachable(const std::string& url) {
    platform::messageBoxGbk("无法访问协同Web服务!  ( " + url + " )", kMessageCaption, platform::MB_OK);
}

std::string LoginBody(const HttpLoginRequest& request, const std::string& password) {
    using webrelay::JsonMember;
    return webrelay::WriteJsonObject({
        JsonMember{"Password", password},
        JsonMember{"SubSystemName", request.subSystemName},
        JsonMember{"UserId", request.userId},
        JsonMember{"UserName", request.loginName},
        JsonMember{"nSubSystemId", {}, true, request.subSystemId},
    });
}

std::string DbBody(const HttpDbRequest& request) {
    using webrelay::JsonMember;
    return webrelay::WriteJsonObject({
        JsonMember{"nFuncId", {}, true, request.funcId},
        JsonMember{"strDbName", request.dbName},
        JsonMember{"strSql", request.sql},
    });
}

// The statement of a database request as the log shows it. A statement that
// names a password column (a project login's condition, a user's update)
// carries the password's digest, which is what the server compares: each of
// its string literals is shown masked, the statement's words as they stand.
std::string LoggedSql(const std::string& sql) {
    const std::string lower = platform::lowerAsciiGbk(sql);
    if (lower.find("password") == std::string::npos && lower.find("pwd") == std::string::npos) return sql;
    std::string shown;
    shown.reserve(sql.size());
    for (size_t i = 0; i < sql.size(); ++i) {
        shown += sql[i];
        if (sql[i] != '\'') continue;
        // A literal runs to the next quote that is not doubled; one left open
        // runs to the end of the statement.
        size_t end = i + 1;
        while (end < sql.size() && (sql[end] != '\'' || (end + 1 < sql.size() && sql[end + 1] == '\''))) {
            end += sql[end] == '\'' ? 2 : 1;
        }
        shown += kPasswordMask;
        if (end < sql.size()) shown += '\'';
        i = end;
    }
    return shown;
}

// True when `value` can be sent as a header value as it is: no CR, LF or NUL.
bool FitsHeaderValue(const std::string& value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// True when a reply's content coding is gzip: "gzip", or "x-gzip", which
// HTTP takes for the same coding; either in any case.
bool IsGzipCoding(std::string_view coding) {
    return webrelay::EqualsNoCase(coding, "gzip") || webrelay::EqualsNoCase(coding, "x-gzip");
}

}  // namespace

int CHttpThread::InitCurl() { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK ? 0 : -1; }

void CHttpThread::FiniCurl() { curl_global_cleanup(); }

CConnRes& CHttpThread::UrlRes() {
    static CConnRes pool;
    return pool;
}

CRkHttpCurl& CHttpThread::Curl(int slot) { return g_curls[slot]; }

void CHttpThread::AddSlots() {
    for (int slot = 0; slot < kSlotCount; ++slot) UrlRes().AddRes(slot);
}

int CHttpThread::CleanUp(int slot) {
    if (!IsSlot(slot) || !g_curls[slot].HasHandle()) return -1;
    g_curls[slot].ReleaseHandle();
    return 0;
}

void CHttpThread::CleanUpFreeSlots() {
    CThreadGuard guard(&UrlRes().Lock());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (UrlRes().HasRes(slot)) CleanUp(slot);
    }
}

int CHttpThread::LoginworkPost(const std::string& baseUrl, const std::string& path, const HttpLoginRequest& request,
                               HttpLoginAnswer& answer, int slot) {
    LogPrint(3, "[%02d]_________CHttpThread::LoginworkPost BEGIN FuncID=%d", slot, 0);
    if (!IsSlot(slot) || !g_curls[slot].EnsureHandle()) return -2;
    CRkHttpCurl& curl = g_curls[slot];
    const std::string url = baseUrl + path;
    const std::string body = LoginBody(request, request.password);
    LogPrint(3, "_________CHttpThread::LoginworkPost Url=%s,PostValue=%s", url.c_str(),
             LoginBody(request, kPasswordMask).c_str());

    long status = 0;
    std::string headers;
    std::string replyBody;
    int res = 0;
    if (curl.PostLogin(url, body, status, headers, replyBody) != 0) {
        ShowUnreachable(url);
        LogPrint(1, "  ####  CHttpThread::LoginworkPost failed %s ThreadID=%02d", baseUrl.c_str(), slot);
        curl.ReleaseHandle();
        res = -2;
    } else if (status == 200) {
        answer.status = webrelay::ReadReplyHeaders(headers, {"OpStatus"})[0];
        if (answer.status == "SUCCESS") {
            webrelay::LoginReplyBody reply;
            const bool parsed = webrelay::ParseLoginReply(replyBody, reply);
            answer.accessToken = reply.accessToken;
            answer.userId = reply.userId;
            answer.password = reply.password;
            // An accepted login without a token cannot be used, nor can a
            // token that cannot go into the Authorization header whole (a
            // line break would end the header there and start others): report
            // it as the server's error rather than as a success.
            if (!parsed || reply.accessToken.empty() || !FitsHeaderValue(reply.accessToken)) {
                LogPrint(1, "  ####  CHttpThread::LoginworkPost reply without AccessToken ThreadID=%02d", slot);
                answer.status = "ERROR";
            }
        }
    } else {
        LogPrint(1, "  ####  CHttpThread::LoginworkPost HttpResponse Not OK(%s) Code=%ld ThreadID=%02d",
                 baseUrl.c_str(), status, slot);
        curl.ReleaseHandle();
        res = -1;
    }
    LogPrint(3, "_________CHttpThread::LoginworkPost END res=%d", res);
    return res;
}

int CHttpThread::DbworkPost(const std::string& baseUrl, const std::string& path, const std::string& resultFile,
                            const HttpDbRequest& request, HttpDbAnswer& answer, int slot) {
    LogPrint(3, "[%02d]_________CHttpThread::DbworkPost BEGIN FuncID=%d", slot, request.funcId);
    if (!IsSlot(slot) || !g_curls[slot].EnsureHandle()) return -2;
    CRkHttpCurl& curl = g_curls[slot];
    curl.SetToken(request.token);
    const std::string url = baseUrl + path;
    const std::string body = DbBody(request);
    HttpDbRequest logged = request;
    logged.sql = LoggedSql(request.sql);
    LogPrint(3, "_________CHttpThread::DbworkPost Url=%s,PostValue=%s,sTempFileName=%s", url.c_str(),
             DbBody(logged).c_str(), resultFile.c_str());

    long status = 0;
    std::string headers;
    int res = 0;
    const int posted = curl.Post(url, platform::gbkToUtf8(body), request.compress, status, headers, resultFile);
    if (posted == -3) {
        res = -1;
    } else if (posted != 0) {
        ShowUnreachable(url);
        LogPrint(1, "  ####  CHttpThread::DbworkPost failed %s ThreadID=%02d", baseUrl.c_str(), slot);
        curl.ReleaseHandle();
        res = -1;
        CRkHttpCurl::RemoveResultFile(resultFile);
    } else if (status == 200) {
        const auto values = webrelay::ReadReplyHeaders(headers, {"OpStatus", "OpResult", "Content-Encoding"});
        answer.status = values[0];
        answer.result = platform::readDecimalInt(values[1]);
        if (answer.status == "SUCCESS" && IsGzipCoding(values[2])) answer.status = "SUCCESS_COMPRESS";
    } else {
        LogPrint(1, "  ####  CHttpThread::DbworkPost HttpResponse Not OK(%s) Code=%ld ThreadID=%02d", baseUrl.c_str(),
                 status, slot);
        curl.ReleaseHandle();
        res = -1;
        // The body of a refused request is no result: no file is left behind.
        CRkHttpCurl::RemoveResultFile(resultFile);
    }
    LogPrint(3, "_________CHttpThread::DbworkPost END res=%d", res);
    return res;
}

int CHttpThread::UserTypeGet(const std::string& baseUrl, const std::string& path, const std::string& token,
                             int& userType, int slot) {
    LogPrint(3, "[%02d]_________CHttpThread::UserTypeGet BEGIN ", slot);
    if (!IsSlot(slot) || !g_curls[slot].EnsureHandle()) return -2;
    CRkHttpCurl& curl = g_curls[slot];
    curl.SetToken(token);
    const std::string url = baseUrl + path;

    long status = 0;
    std::string body;
    int res = 0;
    if (curl.Get(url, status, body) != 0) {
        ShowUnreachable(url);
        LogPrint(1, "  ####  CHttpThread::DbworkPost failed %s ThreadID=%02d", baseUrl.c_str(), slot);
        curl.ReleaseHandle();
        res = -2;
    } else if (status == 200) {
        // The number may come as UTF-8 text that opens with a byte order mark.
        userType = platform::readDecimalInt(platform::withoutUtf8ByteOrderMark(body));
    } else {
        LogPrint(1, "  ####  CHttpThread::DbworkPost HttpResponse Not OK(%s) Code=%ld ThreadID=%02d", baseUrl.c_str(),
                 status, slot);
        curl.ReleaseHandle();
        res = -1;
    }
    LogPrint(3, "_________CHttpThread::DbworkPost END res=%d", res);
    return res;
}
