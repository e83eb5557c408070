/*
 * Writes a slapd configuration and an LDIF text, fills the database from them with slapadd and
 * then runs slapd on a loopback port until the object is destroyed. The constructor does all of
 * it: Prepare runs once, then Launch up to three times, each time with a new port. Prepare has to
 * finish first, since slapadd works on the database files directly, with no server running on
 * them. The result is held in m_process, which is set only once the server answers; otherwise it
 * stays null and m_error tells why.
 */
#include "TestDirectoryServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace teamadmintest {

namespace {

constexpr const char* kSlapd = "/usr/sbin/slapd";
constexpr const char* kSlapadd = "/usr/sbin/slapadd";
// How long the server may take to open its port.
constexpr auto kStartLimit = std::chrono::seconds(20);

// The test certificates in tests/data were made once with openssl: an EC
// P-256 CA "Strata test directory CA" (ldap-ca.pem) signed the server
// certificate for 127.0.0.1 and localhost (ldap-server.pem); another CA,
// not kept, signed ldap-untrusted.pem for the same names. All run to 2126.
std::filesystem::path TestData(const char* name) {
    // Without the variable the certificates are looked for in the current folder.
    const char* data = std::getenv("STRATA_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / name;
}

// Turns each three bytes into four digits of six bits. "A" (0x41) becomes the group 0x410000,
// whose first two digits are both 16, so the result is "QQ==".
std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 digits; the remaining places are padded with '='.
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// An LDIF attribute line; values that are not plain ASCII go in base64.
std::string Attribute(const std::string& name, const std::string& value) {
    // At the start of an LDIF value a space, ':' or '<' has a meaning of its own, so such values
    // are encoded, and so are empty ones.
    bool plain = !value.empty() && value[0] != ' ' && value[0] != ':' && value[0] != '<';
    // The cast matters where char is signed: the bytes of UTF-8 texts would be negative there.
    // Control characters are encoded too, as a line break would end the attribute.
    for (const char c : value) plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    return plain ? name + ": " + value + "\n" : name + ":: " + Base64(value) + "\n";
}

std::string Ldif(const std::vector<DirectoryPerson>& people) {
    const std::string suffix = TestDirectoryServer::kSuffix;
    // Parents are written before their children: the suffix entry, then the units, then the
    // persons. The value of dc repeats the first part of kSuffix, so the two must change together.
    std::string ldif = "dn: " + suffix + "\nobjectClass: dcObject\nobjectClass: organization\no: Corp\ndc: corp\n\n";
    std::vector<std::string> units;
    for (const DirectoryPerson& person : people) {
        // Each unit gets one entry, however many persons name it; a second entry with the same
        // name would make the load fail.
        if (person.unit.empty() || std::find(units.begin(), units.end(), person.unit) != units.end()) continue;
        units.push_back(person.unit);
        ldif += "dn: ou=" + person.unit + "," + suffix + "\nobjectClass: organizationalUnit\nou: " + person.unit + "\n\n";
    }
    for (const DirectoryPerson& person : people) {
        const std::string parent = person.unit.empty() ? suffix : "ou=" + person.unit + "," + suffix;
        ldif += Attribute("dn", "uid=" + person.uid + "," + parent);
        ldif += "objectClass: inetOrgPerson\n";
        // The person class requires sn as well as cn, so cn serves for both.
        ldif += Attribute("uid", person.uid) + Attribute("cn", person.cn) + Attribute("sn", person.cn);
        if (!person.displayName.empty()) ldif += Attribute("displayName", person.displayName);
        ldif += "\n";
    }
    // An entry that is no person: never listed.
    ldif += "dn: cn=staff," + suffix + "\nobjectClass: groupOfNames\ncn: staff\nmember: " +
            TestDirectoryServer::kAdminDn + "\n\n";
    return ldif;
}

// Order counts in this text: what stands before "database mdb" applies to the whole server, what
// follows it to that database.
std::string Configuration(const std::filesystem::path& folder, TestDirectoryServer::Tls tls) {
    std::string conf =
        "include /etc/ldap/schema/core.schema\n"
        "include /etc/ldap/schema/cosine.schema\n"
        "include /etc/ldap/schema/inetorgperson.schema\n"
        "include /etc/ldap/schema/nis.schema\n"
        "pidfile " + (folder / "slapd.pid").string() + "\n"
        "argsfile " + (folder / "slapd.args").string() + "\n"
        "modulepath /usr/lib/ldap\n"
        "moduleload back_mdb\n";
    if (tls != TestDirectoryServer::Tls::None) {
        // Required and Untrusted differ only in the certificate and key; both demand encryption
        // for a simple bind.
        const bool trusted = tls == TestDirectoryServer::Tls::Required;
        conf += "TLSCertificateFile " + TestData(trusted ? "ldap-server.pem" : "ldap-untrusted.pem").string() + "\n";
        conf += "TLSCertificateKeyFile " +
                TestData(trusted ? "ldap-server-key.pem" : "ldap-untrusted-key.pem").string() + "\n";
        // A simple bind only over an encrypted connection.
        conf += "security simple_bind=56\n";
    }
    // The first two rules let a client read the server's own description and schema before it
    // binds. In the database, anonymous clients may only authenticate. The persons have no
    // password, so the account to bind with is the rootdn, which needs no entry because rootpw is
    // given here.
    conf += "access to dn.base=\"\" by * read\n"
            "access to dn.base=\"cn=Subschema\" by * read\n"
            "database mdb\n"
            "maxsize 16777216\n"
            "suffix \"" + std::string(TestDirectoryServer::kSuffix) + "\"\n"
            "rootdn \"" + std::string(TestDirectoryServer::kAdminDn) + "\"\n"
            "rootpw " + std::string(TestDirectoryServer::kAdminPassword) + "\n"
            "directory " + (folder / "db").string() + "\n"
            "access to * by anonymous auth by users read\n";
    return conf;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushed before the check, so a write that fails only when the buffer is emptied is reported
    // as well.
    return static_cast<bool>(out.flush());
}

// Tells only that some process accepts connections on the port, not which one; Launch therefore
// also checks that its own server is running.
bool PortAnswers(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

TestDirectoryServer::TestDirectoryServer(const std::vector<DirectoryPerson>& people, Tls tls) {
    if (!Prepare(people, tls)) return;
    // The port is free when chosen but another process may take it before
    // the server binds it: then the server ends at once and is tried again.
    for (int attempt = 0; attempt < 3 && !m_process; ++attempt) {
        // A later attempt may succeed after a failed one, and m_error then still holds the earlier
        // text, so Started() is what decides.
        if (!Launch()) continue;
    }
}

// The body runs before the members are destroyed, so the server is stopped while its folder still
// exists.
TestDirectoryServer::~TestDirectoryServer() {
    if (m_process) {
        m_process->terminate();
        m_process.reset();
    }
}

std::string TestDirectoryServer::Uri() const { return "ldap://127.0.0.1:" + std::to_string(m_port); }

// Binding to port 0, left so by the zeroed address, makes the system choose a free port, which
// getsockname then reads back. The result is 0 if any step fails.
uint16_t TestDirectoryServer::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool TestDirectoryServer::Prepare(const std::vector<DirectoryPerson>& people, Tls tls) {
    const std::filesystem::path folder = m_folder.path();
    std::error_code ec;
    // slapd does not create its database directory itself.
    std::filesystem::create_directories(folder / "db", ec);
    if (!WriteFile(folder / "slapd.conf", Configuration(folder, tls)) || !WriteFile(folder / "people.ldif", Ldif(people))) {
        m_error = "cannot write the server's files";
        return false;
    }
    platform::ChildProcess::Options options;
    options.quiet = true;
    std::string error;
    auto load = platform::ChildProcess::start(
        kSlapadd, {"-q", "-f", (folder / "slapd.conf").string(), "-l", (folder / "people.ldif").string()}, options, &error);
    // The load counts as done only if slapadd started, ended within the wait and returned 0.
    if (!load || !load->wait(60000) || load->exitCode() != 0) {
        m_error = "slapadd failed " + error;
        return false;
    }
    return true;
}

bool TestDirectoryServer::Launch() {
    // Chosen anew on each attempt, since the last port may have been taken by another process.
    m_port = FreePort();
    if (m_port == 0) {
        m_error = "no free port";
        return false;
    }
    platform::ChildProcess::Options options;
    options.quiet = true;
    std::string error;
    // "-d 0": in the foreground, so the process is the server itself.
    auto process = platform::ChildProcess::start(
        kSlapd, {"-d", "0", "-f", (m_folder.path() / "slapd.conf").string(), "-h", Uri() + "/"}, options, &error);
    if (!process) {
        m_error = "slapd does not start: " + error;
        return false;
    }
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        // Both tests are needed: if another process took the port, it would answer while this
        // server has already ended.
        if (PortAnswers(m_port) && process->isRunning()) {
            // Ownership passes to the member only here, so Started() is true only for a server
            // that has answered.
            m_process = std::move(process);
            return true;
        }
        // An early end is reported at once instead of waiting out the time limit; -1 stands for a
        // missing exit code.
        if (!process->isRunning()) {
            m_error = "slapd ended with " + std::to_string(process->exitCode().value_or(-1));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_error = "slapd did not open its port";
    return false;
}

}  // namespace teamadmintest
