#pragma once

#include <cstddef>
#include <string>

typedef void CURL;
typedef void CURLSH;

// The transfer object of one request slot: a libcurl handle, created on
// first use and kept between requests so that its connection can be reused,
// and the bearer token the slot's next request sends. Each operation starts
// with every option unset: it runs on a new easy handle that shares the
// slot's connection cache, so that nothing of an earlier reply (libcurl
// 7.88 keeps a pointer to the last reply header of a transfer, which the
// next transfer on the same easy handle could read after freeing it) reaches
// the next one. Only the request that holds the slot touches the object, so
// the shared cache is never used by two transfers at once.
//
// Every transfer: no signals, connection time-out 30 s, whole transfer 60 s,
// no redirects, plain HTTP(S) only, and its request goes out once: a kept
// connection that closes before any reply byte fails the transfer (the
// server may have carried the request out) instead of libcurl sending the
// request again on a fresh connection. A reply whose Content-Length is invalid
// (not a number, or lengths that differ) fails the transfer. Reply headers
// and bodies collected into texts are capped at kMaxCollectedBytes, result
// files at kMaxResultFileBytes; a longer reply fails the transfer.
class CRkHttpCurl {
public:
    static constexpr std::size_t kMaxCollectedBytes = 1 << 20;
    static constexpr std::size_t kMaxResultFileBytes = std::size_t{256} << 20;
    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kTransferTimeoutSeconds = 60;

    CRkHttpCurl() = default;
    ~CRkHttpCurl();
    CRkHttpCurl(const CRkHttpCurl&) = delete;
    CRkHttpCurl& operator=(const CRkHttpCurl&) = delete;

    // True when the slot has a handle.
    bool HasHandle() const { return m_share != nullptr; }
    // Creates the handle when there is none; false when it cannot be created.
    bool EnsureHandle();
    // Releases the handle (and its connection); the next request creates a new one.
    void ReleaseHandle();

    void SetToken(const std::string& token) { m_token = token; }

    // Sends `url` with the method token "Get" and the headers of the
    // user-type query; the reply body is collected into `body`. 0, or -2
    // when the transfer fails.
    int Get(const std::string& url, long& status, std::string& body);

    // POSTs the login body with the login headers; reply headers and body are
    // collected into texts. 0, or -2 when the transfer fails.
    int PostLogin(const std::string& url, const std::string& postBody, long& status, std::string& headers,
                  std::string& body);

    // POSTs a database body with the database headers ("Accept-Encoding:
    // gzip,deflate" only when `compress` is 1). The reply body is written
    // as it arrives into a temporary file beside `resultFile` (a GBK path,
    // missing folders created) that replaces the file once the body is
    // complete; with an empty name it is discarded. A gzip body is written
    // unchanged; the body of a 200 reply in the deflate coding (a zlib
    // stream, or bare deflate data) is written decoded, and one that cannot
    // be decoded, or stops inside its stream, fails the transfer. Reply
    // headers are collected into `headers`. 0; -1 when the transfer fails
    // (a failed write to the file, or a body longer than kMaxResultFileBytes,
    // included); -3, with nothing sent, when the file cannot be created.
    int Post(const std::string& url, const std::string& postBody, int compress, long& status, std::string& headers,
             const std::string& resultFile);

    // Deletes the result file a failed request left (a GBK path); nothing
    // for an empty name.
    static void RemoveResultFile(const std::string& resultFile);

private:
    // Replaces the easy handle by a new one on the slot's connection cache;
    // false (no handle) when there is no slot handle or it cannot be made.
    bool StartTransfer();

    CURLSH* m_share = nullptr;  // the slot's connection cache
    CURL* m_handle = nullptr;   // the easy handle of the last transfer
    std::string m_token;
};
