/*
 * Runs a scripted HTTP/1.1 service in a child Python process and learns from a file which port it
 * took. Start clears any old port file, launches the script with that path and the idle time, and
 * waits for the number to appear. In the script each connection has a handler on a thread of its
 * own; a POST has its body read first, then the drop state is checked, then path, token and
 * database name pick the answer. The connection counter and drop state are shared by those
 * threads, so a lock guards them. ResultRows rebuilds the script's row pattern for comparison.
 */
#include "net/http/tests/support/PythonHttpPeer.h"

#include "platform/os/tests/LoopbackServers.h"

#include <chrono>

namespace webrelaytest {

namespace {

// Runs the script below, which imports only standard library modules. Its drop state works across
// connections: after "dropnext", a request on that same kept connection is read, counted as 1 and
// closed without a reply; if the client repeats it on a new connection, that one is counted as 2
// and answered, and "seen" reports 2. A first request on a new connection never triggers the drop
// and leaves it armed. "dropnext" and "seen" are not counted themselves, so asking does not change
// the number.
constexpr char kPython[] = "/usr/bin/python3";

// argv[1]: the file the port is written to once listening; argv[2]: seconds
// an idle kept connection stays open. Ends when its parent process is gone.
constexpr char kServerScript[] = R"PY(
import gzip, json, os, socket, struct, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

port_file, idle = sys.argv[1], float(sys.argv[2])
parent = os.getppid()
TOKEN = "real-peer-token"
lock = threading.Lock()
counter = [0]
# Armed by a "dropnext" request: the next request that arrives on a kept
# connection (one that served a request before) is read and left unanswered,
# its connection closed. `since_armed` counts the requests that arrive after
# the arming, the dropped one included; a "seen" request answers it.
armed = [False]
since_armed = [0]

def rows(n):
    block = bytes(range(256))
    return (block * (n // 256 + 1))[:n]

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = idle

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.served = 0
        with lock:
            counter[0] += 1
            self.number = counter[0]

    # Counts the request just read; true when it is the armed one to drop,
    # which is then left unanswered and its connection closed.
    def dropped(self, counted=True):
        kept = self.served > 0
        self.served += 1
        with lock:
            if counted:
                since_armed[0] += 1
            if not (counted and armed[0] and kept):
                return False
            armed[0] = False
        self.close_connection = True
        return True

    def read_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    # Bytes as they are, `pace` seconds between bytes. A reply whose body has
    # a length or chunks leaves the connection open for the next request
    # (`kept`), as a server that keeps connections does; any other closes it.
    def raw(self, data, pace=0.0, kept=False):
        if pace:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(pace)
        else:
            self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = not kept

    # Bytes as they are, then the connection is reset (no orderly close).
    def reset(self, data):
        self.wfile.write(data)
        self.wfile.flush()
        time.sleep(0.2)
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def reply(self, status, headers, body=b"", chunks=None):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if chunks is None:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for chunk in chunks:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        self.wfile.write(b"0\r\n\r\n")

    def do_POST(self):
        data = self.read_body()
        case = ""
        if self.path == "/api/RkDbOp/FillStream":
            try:
                case = json.loads(data.decode("utf-8")).get("strDbName", "")
            except ValueError:
                pass
        if self.dropped(case not in ("dropnext", "seen")):
            return
        if self.path == "/api/Account/Login":
            return self.login(json.loads(data.decode("latin-1")))
        if self.path == "/api/RkDbOp/Redirected":
            return self.reply(200, [("OpStatus", "SUCCESS"), ("OpResult", "99")], b"followed")
        if self.path != "/api/RkDbOp/FillStream":
            return self.reply(404, [], b"no such endpoint")
        if self.headers.get("Authorization") != "Bearer " + TOKEN:
            return self.reply(401, [("WWW-Authenticate", "Bearer")], b"")
        request = json.loads(data.decode("utf-8"))
        return self.database(request["strDbName"], request["strSql"])

    # The user-type query's method token is "Get", which names this handler.
    def do_Get(self):
        if self.dropped():
            return
        if self.path != "/api/Account/GetUserType":
            return self.reply(404, [], b"")
        if self.headers.get("Authorization") != "Bearer " + TOKEN:
            return self.reply(401, [], b"")
        self.reply(200, [("Content-Type", "text/plain")], chunks=[b"3"])

    def login(self, request):
        if request.get("UserName") == "forbidden":
            return self.reply(403, [("OpStatus", "SUCCESS"), ("Content-Type", "application/json")],
                              json.dumps({"AccessToken": "not-for-you", "Message": "forbidden"}).encode())
        if request.get("UserName") == "early":
            # An interim reply with a verdict of its own before the real one.
            body = json.dumps({"AccessToken": TOKEN, "UserId": "U8", "Password": request["Password"]}).encode()
            return self.raw(b"HTTP/1.1 103 Early Hints\r\nOpStatus: ERROR_EARLY\r\n\r\n"
                            b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body),
                            kept=True)
        if request.get("UserName") != "u" or request.get("nSubSystemId") != 7:
            return self.reply(200, [("opstatus", "  ERROR_USER ")], b"{}")
        body = json.dumps({"AccessToken": TOKEN, "UserId": "U7", "Password": request["Password"]}).encode()
        self.reply(200, [("opstatus", "SUCCESS"), ("Content-Type", "application/json; charset=utf-8")], body)

    def database(self, case, sql):
        ok = [("OpStatus", "SUCCESS"), ("OpResult", str(self.number))]
        if case == "length":
            return self.reply(200, ok, rows(int(sql)))
        if case == "chunked":
            body = rows(int(sql))
            pieces = [body[:1], body[1:8], body[8:4104]]
            pieces += [body[i:i + 65536] for i in range(4104, len(body), 65536)]
            return self.reply(200, ok, chunks=[p for p in pieces if p])
        if case == "close":
            self.send_response(200)
            for name, value in ok + [("Connection", "close")]:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(rows(int(sql)))
            self.close_connection = True
            return
        if case == "http10":
            return self.raw(b"HTTP/1.0 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 5\r\n\r\n" + rows(int(sql)))
        if case == "folded":
            return self.raw(b"HTTP/1.1 200 OK\r\nX-Note: first\r\n OpStatus: FAKE\r\nopstatus:   SUCCESS  \r\n"
                            b"OPRESULT:\r\n\t 42\r\nContent-Length: 4\r\n\r\nrows", kept=True)
        if case == "slow":
            return self.raw(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 8\r\nContent-Length: 20\r\n\r\n"
                            + rows(20), pace=0.004, kept=True)
        if case == "cut":
            head = b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 1\r\nContent-Length: 100000\r\n\r\n"
            return self.raw(head + rows(30000))
        if case == "cutchunked":
            head = b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
            return self.raw(head + b"1000\r\n" + rows(4096) + b"\r\n1000\r\n" + rows(1000))
        if case == "early":
            # Interim replies before the real one, the first with headers of its own.
            return self.raw(b"HTTP/1.1 100 Continue\r\n\r\n"
                            b"HTTP/1.1 103 Early Hints\r\nOpStatus: EARLY\r\nOpResult: 1\r\n"
                            b"Content-Encoding: gzip\r\nLink: </rows.css>; rel=preload\r\n\r\n"
                            b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 6\r\nContent-Length: 4\r\n\r\nrows",
                            kept=True)
        if case == "chunkext":
            # Chunk extensions, a last chunk with an extension and trailer
            # fields (one of them named like a header the reply already has),
            # delivered a byte at a time.
            return self.raw(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 6\r\nTrailer: X-Rows, OpResult\r\n"
                            b"Transfer-Encoding: chunked\r\n\r\n"
                            b"4;name=value\r\nrows\r\n3 ; q=\"a;b\"\r\n123\r\n0;last\r\nX-Rows: 7\r\nOpResult: 99\r\n\r\n",
                            pace=0.002, kept=True)
        if case == "excess":
            # Four bytes more than announced, shaped as a reply of their own, on a kept connection.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 6\r\nContent-Length: 4\r\n\r\n"
                            b"rowsHTTP/1.1 200 OK\r\nOpStatus: FAKE\r\nOpResult: 66\r\nContent-Length: 0\r\n\r\n")
            self.wfile.flush()
            return
        if case == "hugelength":
            return self.raw(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 1\r\n"
                            b"Content-Length: 1099511627776\r\n\r\nrows")
        if case == "reset":
            return self.reset(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 1\r\nContent-Length: 100000\r\n\r\n"
                              + rows(30000))
        if case == "longheader":
            # One header line of `sql` bytes before the status headers.
            return self.raw(b"HTTP/1.1 200 OK\r\nX-Padding: " + b"p" * int(sql) +
                            b"\r\nOpStatus: SUCCESS\r\nOpResult: 6\r\nContent-Length: 4\r\n\r\nrows", kept=True)
        if case == "stall":
            # Half of the body, then nothing more while the connection stays open.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 1\r\nContent-Length: 2000\r\n\r\n"
                             + rows(1000))
            self.wfile.flush()
            time.sleep(100)
            self.close_connection = True
            return
        if case == "dropnext":
            with lock:
                armed[0] = True
                since_armed[0] = 0
            return self.reply(200, ok, b"armed")
        if case == "seen":
            with lock:
                seen = since_armed[0]
            return self.reply(200, [("OpStatus", "SUCCESS"), ("OpResult", str(seen))], b"seen")
        if case == "gzip":
            return self.reply(200, ok + [("Content-Encoding", "gzip")], gzip.compress(sql.encode("utf-8")))
        if case == "redirect":
            return self.reply(307, [("Location", "/api/RkDbOp/Redirected")], b"")
        if case == "expect":
            body = ("expect=%s" % self.headers.get("Expect", "")).encode()
            return self.reply(200, [("OpStatus", "SUCCESS"), ("OpResult", str(len(sql.encode("utf-8"))))], body)
        if case == "error":
            return self.reply(500, [("OpStatus", "SUCCESS")], b"server error")
        self.reply(200, [("OpStatus", "ERROR_CASE"), ("OpResult", "-1")], b"")

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
threading.Thread(target=server.serve_forever, args=(0.1,), daemon=True).start()
while os.getppid() == parent:
    time.sleep(0.1)
)PY";

}  // namespace

// Only stores the settings; no process exists until Start. The idle time becomes the script's
// socket timeout, so it limits a pause in the middle of a request as well as one between two
// requests: a very small value also cuts off a client that sends its body slowly.
PythonHttpPeer::PythonHttpPeer(std::filesystem::path folder, double idleSeconds)
    : m_folder(std::move(folder)), m_idleSeconds(idleSeconds) {}

// Besides the release of m_process, the script has its own way out: its main thread compares the
// parent process id every 0.1 seconds and returns once it changes, as it does when the parent
// dies. The serving threads are daemon threads, so none delays that exit, not even one inside the
// 100 second sleep of the "stall" case.
PythonHttpPeer::~PythonHttpPeer() = default;

// Must stay equal to rows(n) in the script, which repeats the bytes 0 to 255 and cuts the result
// at n. For 300 bytes the script repeats the block twice, 512 bytes, and keeps 300; the last byte,
// at index 299, is 299 - 256 = 43 there, and 299 & 0xFF = 43 here. How the reply is framed does
// not alter the bytes: "chunked" with 70000 sends pieces of 1, 7, 4096, 65536 and 360 bytes, which
// add up to 70000.
std::string PythonHttpPeer::ResultRows(std::size_t size) {
    std::string rows(size, '\0');
    // The pattern holds zero bytes, CR and LF, so compare results by length and content, never as
    // C strings or lines. Size 0 skips the loop and gives an empty string.
    for (std::size_t i = 0; i < size; ++i) rows[i] = static_cast<char>(i & 0xFF);
    return rows;
}

bool PythonHttpPeer::Start(std::string* error) {
    std::error_code ec;
    // The overload with an error code reports a failed lookup as false instead of throwing, so it
    // ends in the message below.
    if (!std::filesystem::exists(kPython, ec)) {
        if (error) *error = std::string(kPython) + " is not installed";
        return false;
    }
    // An existing folder is fine here. Failure to create it throws, as does a failed removal of
    // the port file, so those two do not come back as false with a message.
    std::filesystem::create_directories(m_folder);
    const std::filesystem::path portFile = m_folder / "http-peer.port";
    // A port file left by an earlier run would be taken for this one's and give a port where the
    // new server does not listen. It has to go before the child starts, or the fresh file could be
    // the one deleted. A file that is not there is no error.
    std::filesystem::remove(portFile);
    platform::ChildProcess::Options options;
    options.quiet = true;
    // With "-c" Python takes the next argument as the program and puts "-c" itself in argv[0], so
    // the port file becomes argv[1] and the idle time argv[2]; keep this order in step with the
    // script. The idle time travels as text, 0.5 as "0.500000", which float() reads back. The
    // script is a raw literal so that its backslash escapes reach Python unchanged.
    m_process = platform::ChildProcess::start(
        kPython, {"-c", kServerScript, portFile.string(), std::to_string(m_idleSeconds)}, options, error);
    if (!m_process) return false;
    // The script writes the number to a ".part" file and renames it, so the port file never shows
    // up half written. Its socket is already listening by then, though the serving thread starts
    // just after: a client that connects at once waits in the socket's queue instead of being
    // refused.
    m_port = waitForPortFile(*m_process, portFile, std::chrono::milliseconds(20));
    // Zero stands for no port, which a listening server cannot have.
    if (m_port != 0) return true;
    if (error) *error = "the Python HTTP server did not start";
    // Lets go of the child so that a failed Start leaves none behind; m_port is already 0 here.
    m_process.reset();
    return false;
}

}  // namespace webrelaytest
