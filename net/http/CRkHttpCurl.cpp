#include "net/http/CRkHttpCurl.h"

#include "net/http/DeflateBody.h"
#include "net/http/HttpMessageText.h"

#include "net/tcp/EventsinkClient.h"
#include "net/tcp/PartFile.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <string_view>

namespace {

constexpr long kReceivePieceBytes = 512 * 1024;

// A list of request headers, freed with the object.
class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(m_list); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    // False when the list cannot grow.
    bool Add(const std::string& header) {
        curl_slist* grown = curl_slist_append(m_list, header.c_str());
        if (!grown) return false;
        m_list = grown;
        return true;
    }
    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// Appends each delivered piece to a text, failing the transfer past the cap.
size_t CollectText(char* data, size_t size, size_t count, void* user) {
    auto* text = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (text->size() + bytes > CRkHttpCurl::kMaxCollectedBytes) return 0;
    text->append(data, bytes);
    return bytes;
}

// The reply headers of a transfer, collected into a text. The transfer
// library hands on the headers of every reply it reads, interim ones ("100
// Continue", "103 Early Hints") included; a status line starts a new reply,
// so the text keeps only the final reply's headers (and the trailer fields
// after its body).
struct HeaderSink {
    std::string* text = nullptr;
    int status = 0;        // the status code of the reply being read
    bool interim = false;  // the reply being read is an interim one (1xx)
    bool ended = false;    // the final reply's header block has ended
};

// The status code of a status line ("HTTP/1.1 200 OK"), or 0 when it holds none.
int StatusCode(std::string_view statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos || statusLine.size() < space + 4) return 0;
    int code = 0;
    for (char c : statusLine.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

// Collects each header line. When the final reply's header block ends, a
// reply whose Content-Length HTTP calls invalid fails the transfer: libcurl
// would take one of its lengths and hand on a body cut short, or run on
// into the next bytes, as if it were whole.
size_t CollectHeaders(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<HeaderSink*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        sink->text->clear();
        sink->status = StatusCode(line);
        sink->interim = sink->status >= 100 && sink->status < 200;
        sink->ended = false;
    }
    if (CollectText(data, size, count, sink->text) != bytes) return 0;
    if (sink->interim || sink->ended || (line != "\r\n" && line != "\n")) return bytes;
    sink->ended = true;
    if (webrelay::HasSoundContentLength(*sink->text)) return bytes;
    LogPrint(1, "  ####  CRkHttpCurl: the reply's Content-Length is invalid; the reply is not read");
    return 0;
}

// A result file being written: its descriptor, the bytes written so far,
// and the decoder of a body sent deflated (made at the body's first piece,
// when the final reply's headers are known).
struct ResultSink {
    int fd = -1;
    size_t written = 0;
    const HeaderSink* headers = nullptr;
    bool bodyStarted = false;
    std::unique_ptr<DeflateBody> inflater;
};

// Writes bytes to the result file; false when a write fails or the file
// would pass the result file cap.
bool WriteOut(ResultSink& sink, const char* data, size_t bytes) {
    if (bytes > CRkHttpCurl::kMaxResultFileBytes - sink.written) return false;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t written = ::write(sink.fd, data + done, bytes - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    sink.written += bytes;
    return true;
}

// Writes each delivered piece to a file at once; a failed write, or a body
// past the result file cap, fails the transfer. The request offers the
// codings gzip and deflate: a gzip body is written as it comes (the caller
// unpacks it, told by the coding), while the body of a 200 reply (the one
// whose body is a result) in the deflate coding is written decoded, since
// nothing after the transfer reads that coding.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ResultSink*>(user);
    const size_t bytes = size * count;
    if (!sink->bodyStarted) {
        sink->bodyStarted = true;
        const std::string coding = webrelay::ReadReplyHeaders(*sink->headers->text, {"Content-Encoding"})[0];
        if (sink->headers->status == 200 && webrelay::EqualsNoCase(coding, "deflate")) {
            sink->inflater = std::make_unique<DeflateBody>();
        }
    }
    if (!sink->inflater) return WriteOut(*sink, data, bytes) ? bytes : 0;
    const bool decoded = sink->inflater->Feed(
        data, bytes, [sink](const char* piece, size_t pieceBytes) { return WriteOut(*sink, piece, pieceBytes); });
    if (decoded) return bytes;
    LogPrint(1, "  ####  CRkHttpCurl: the deflated reply body cannot be decoded into the result file");
    return 0;
}

// Takes each delivered piece and keeps nothing (a reply that has no result file).
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Called by libcurl each time the transfer's request is about to go out on a
// connection. libcurl sends the request again by itself, on a fresh
// connection, when the kept connection it went out on closes (or fails a
// send) before any reply byte: the server may have read it and carried it
// out (an insert, an upload) before it closed, and would then get it twice.
// So the request goes out once; a second start fails the transfer as one
// that got no answer. `user` counts the starts of the transfer.
int StartRequestOnce(void* user, char*, char*, int, int) {
    int& starts = *static_cast<int*>(user);
    if (++starts == 1) return CURL_PREREQFUNC_OK;
    LogPrint(1, "  ####  CRkHttpCurl: the connection closed before any reply; the request is not sent again");
    return CURL_PREREQFUNC_ABORT;
}

// The options every transfer sets after the reset.
void SetCommonOptions(CURL* handle, const std::string& url, const HeaderList& headers, int& starts) {
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, StartRequestOnce);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &starts);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, CRkHttpCurl::kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, CRkHttpCurl::kTransferTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get());
}

// The headers of a JSON post, login included.
bool AddJsonHeaders(HeaderList& headers) {
    return headers.Add("Accept:Agent-007") && headers.Add("Content-Type: application/json") &&
           headers.Add("charsets: utf-8");
}

// Reply headers go to `headers`.
void SetHeaderOptions(CURL* handle, HeaderSink& headers) {
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, CollectHeaders);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);
}

// A POST of `postBody` whose reply headers go to `headers`.
void SetPostOptions(CURL* handle, const std::string& postBody, HeaderSink& headers) {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "POST");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody.size()));
    SetHeaderOptions(handle, headers);
}

// Opens the temporary file that becomes the result file, after creating the
// folders along its path; false when it cannot be created. The result file is
// never written through a symbolic link.
bool OpenResultFile(const std::string& gbkName, relay::PartFile& file) {
    const std::filesystem::path path = platform::pathFromGbk(gbkName);
    if (path.has_parent_path()) platform::createFolderPath(path.parent_path());
    return file.Open(path, false, 0600);
}

// Runs the transfer and logs its outcome with the operation's name; the CURL
// result.
CURLcode Perform(CURL* handle, const char* operation, long& status) {
    status = 0;
    const CURLcode res = curl_easy_perform(handle);
    if (res != CURLE_OK) {
        LogPrint(3, "_________CRkHttpCurl::%s 失败res=%ld [提示：成功为 CURLE_OK]", operation, static_cast<long>(res));
        return res;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    LogPrint(3, "_________CRkHttpCurl::%s 成功 lResponse_code=%ld", operation, status);
    return res;
}

}  // namespace

CRkHttpCurl::~CRkHttpCurl() { ReleaseHandle(); }

void CRkHttpCurl::RemoveResultFile(const std::string& resultFile) {
    if (resultFile.empty()) return;
    std::error_code ec;
    std::filesystem::remove(platform::pathFromGbk(resultFile), ec);
}

bool CRkHttpCurl::EnsureHandle() {
    if (m_share) return true;
    m_share = curl_share_init();
    if (!m_share) return false;
    if (curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
        curl_share_cleanup(m_share);
        m_share = nullptr;
    }
    return m_share != nullptr;
}

void CRkHttpCurl::ReleaseHandle() {
    // The easy handle first: a share in use cannot be cleaned up.
    if (m_handle) curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    if (m_share) curl_share_cleanup(m_share);
    m_share = nullptr;
}

bool CRkHttpCurl::StartTransfer() {
    if (m_handle) curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    if (!m_share) return false;
    m_handle = curl_easy_init();
    if (m_handle && curl_easy_setopt(m_handle, CURLOPT_SHARE, m_share) != CURLE_OK) {
        curl_easy_cleanup(m_handle);
        m_handle = nullptr;
    }
    return m_handle != nullptr;
}

int CRkHttpCurl::Get(const std::string& url, long& status, std::string& body) {
    LogPrint(3, "_________CRkHttpCurl::Get BEGIN___________");
    int nRet = -2;
    HeaderList headers;
    int starts = 0;
    std::string headerText;
    HeaderSink headerSink{&headerText};
    if (headers.Add("charsets: utf-8") && headers.Add("Authorization: Bearer " + m_token) && StartTransfer()) {
        SetCommonOptions(m_handle, url, headers, starts);
        curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, "Get");
        SetHeaderOptions(m_handle, headerSink);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, CollectText);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &body);
        if (Perform(m_handle, "Get", status) == CURLE_OK) nRet = 0;
    }
    LogPrint(3, "_________CRkHttpCurl::Get END nRet=%d[成功：0，失败：-1]", nRet);
    return nRet;
}

int CRkHttpCurl::PostLogin(const std::string& url, const std::string& postBody, long& status, std::string& headerText,
                           std::string& body) {
    LogPrint(3, "_________CRkHttpCurl::Post[LOGIN] BEGIN___________");
    int nRet = -2;
    HeaderList headers;
    int starts = 0;
    HeaderSink headerSink{&headerText};
    if (AddJsonHeaders(headers) && StartTransfer()) {
        SetCommonOptions(m_handle, url, headers, starts);
        SetPostOptions(m_handle, postBody, headerSink);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, CollectText);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &body);
        if (Perform(m_handle, "Post[LOGIN]", status) == CURLE_OK) nRet = 0;
    }
    LogPrint(3, "_________CRkHttpCurl::Post[LOGIN] END nRet=%d[成功：0，失败：-1]", nRet);
    return nRet;
}

int CRkHttpCurl::Post(const std::string& url, const std::string& postBody, int compress, long& status,
                      std::string& headerText, const std::string& resultFile) {
    LogPrint(3, "_________CRkHttpCurl::Post BEGIN___________");
    int nRet = -1;
    relay::PartFile file;
    HeaderSink headerSink{&headerText};
    ResultSink sink;
    sink.headers = &headerSink;
    int& fd = sink.fd;
    HeaderList headers;
    int starts = 0;
    bool ready = m_share && AddJsonHeaders(headers) && headers.Add("Authorization: Bearer " + m_token) &&
                 (compress != 1 || headers.Add("Accept-Encoding: gzip,deflate"));
    if (ready && !resultFile.empty()) {
        if (OpenResultFile(resultFile, file)) fd = file.Descriptor();
        if (fd < 0) {
            LogPrint(1, "_________CRkHttpCurl::Post cannot create the result file %s", resultFile.c_str());
            nRet = -3;
            ready = false;
        }
    }
    if (ready && StartTransfer()) {
        SetCommonOptions(m_handle, url, headers, starts);
        SetPostOptions(m_handle, postBody, headerSink);
        if (fd >= 0) {
            // Large pieces: a result of many megabytes then takes few reads and writes.
            curl_easy_setopt(m_handle, CURLOPT_BUFFERSIZE, kReceivePieceBytes);
            curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, WriteToFile);
            curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &sink);
        } else {
            curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, Discard);
        }
        if (Perform(m_handle, "Post", status) == CURLE_OK) nRet = 0;
        // A deflated body that stops inside its stream was cut short.
        if (nRet == 0 && sink.inflater && !sink.inflater->Complete()) {
            LogPrint(1, "  ####  CRkHttpCurl::Post the deflated reply body ends inside its stream");
            nRet = -1;
        }
    }
    // The result file is replaced only by a complete reply body.
    if (fd >= 0 && (nRet != 0 || !file.Commit())) {
        file.Discard();
        nRet = -1;
    }
    LogPrint(3, "_________CRkHttpCurl::Post END nRet=%d[成功：0，失败：-1]", nRet);
    return nRet;
}
