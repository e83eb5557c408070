/*
 * Settles which client package and product type the program runs as, loads or creates that
 * client's XML document, and writes the download list back into it. Identity comes first because
 * the client name is part of the document's file name. From then on the document lives in memory,
 * and a save writes it whole to the path fixed at construction. Loading and saving both treat the
 * bytes as UTF-8, so no conversion touches the GBK text. The folder of both files is process-wide
 * state behind a mutex.
 */
#include "collab/client/update/CUpdatePackagesInfo.h"

#include "collab/common/strings/GbkText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// Larger files are not taken as update files.
constexpr std::uintmax_t kMaxXmlBytes = 16u << 20;

constexpr const char* kDefaultClient = "Velmora_x64";
constexpr int32_t kDefaultProductType = 2;

// The package product types of the known client packages.
constexpr struct {
    const char* client;
    // A match on a -1 row stores -1 like any other type, replacing the default 2.
    int32_t productType;
} kClientTypes[] = {
    {"Velmora", 1},  {"Velmora_x64", 2}, {"Quintal", 3},  {"Quintal_x64", 4},   {"Brassel", -1},
    {"Brassel_x64", -1}, {"Dorvane", -1}, {"Dorvane_x64", -1}, {"Helmisk", 5}, {"Helmisk_x64", 6},
    {"Pellwick", 7}, {"Pellwick_x64", 8},
};

std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold FolderMutex while they use the reference. An empty path means that no override is
// set.
std::filesystem::path& FolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

// Loads an XML file as it is, its GBK bytes kept (no conversion); false when
// it is missing, too large or not well-formed.
bool LoadXmlFile(const std::filesystem::path& path, pugi::xml_document& doc) {
    std::string bytes;
    if (!platform::readFileBytes(path, bytes, kMaxXmlBytes)) return false;
    // Naming the encoding stops pugixml from choosing one from the declaration. The declaration is
    // kept as a node so that a later save writes it again. The parser copies the buffer, so the
    // local bytes may go.
    return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration,
                           pugi::encoding_utf8);
}

}  // namespace

bool IsBareFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The bytes are compared unsigned; as signed chars, GBK bytes from 0x80 up would be negative
    // and count as control bytes.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    // The second byte of a GBK character can be 0x5C, the backslash, so a plain byte search could
    // refuse a valid name.
    return gbktext::findChar(name, '/') == gbktext::npos && gbktext::findChar(name, '\\') == gbktext::npos &&
           gbktext::findChar(name, ':') == gbktext::npos;
}

CUpdatePackagesInfo::CUpdatePackagesInfo() = default;

CUpdatePackagesInfo::CUpdatePackagesInfo(int32_t functionNumber) : m_nFunctionNumber(functionNumber) {
    LoadClientIdentity();
    // With the defaults this gives "UpdatePackagesInfo_Velmora_x64.xml".
    m_strFilePath = LibraryFolder() / platform::pathFromGbk("UpdatePackagesInfo_" + m_strClientName + ".xml");
    if (LoadXmlFile(m_strFilePath, m_xmlDoc)) return;
    // A failed parse can leave the nodes read so far, which would otherwise mix with the new
    // document.
    m_xmlDoc.reset();
    pugi::xml_node declaration = m_xmlDoc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "GB2312";
    pugi::xml_node client = m_xmlDoc.append_child("PackagesInfo").append_child("ClientInfo");
    // Paths are UTF-8 here while the document holds GBK, hence the conversion.
    client.append_attribute("InstallPath") = platform::utf8ToGbk(platform::programPath().string()).c_str();
}

int32_t CUpdatePackagesInfo::LoadClientIdentity() {
    // The defaults are set before anything can fail, so the early return below leaves a complete
    // identity.
    m_strClientName = kDefaultClient;
    m_nPackageProductType = kDefaultProductType;
    pugi::xml_document doc;
    if (!LoadXmlFile(LibraryFolder() / "InstallPackInfo.xml", doc)) return m_nPackageProductType;

    // The first occurrence of a number or a client type counts.
    std::map<int32_t, std::string> packages;
    // Keys are in lower case, so the lookup below has to lower the client name as well.
    std::map<std::string, int32_t> productTypes;
    // Names are matched exactly as spelled here, so these spellings belong to the file format. A
    // missing element gives a null node, whose children are null too, and the loops then do
    // nothing.
    const pugi::xml_node root = doc.child("RkInstallPackInfo");
    for (pugi::xml_node type = root.child("RkProuctType"); type; type = type.next_sibling("RkProuctType"))
        packages.emplace(platform::readDecimalInt(type.attribute("FunNo").value()),
                         type.attribute("ProuctPackID").value());
    const pugi::xml_node map = root.child("ClientTypeMap");
    for (pugi::xml_node info = map.child("ClientInfo"); info; info = info.next_sibling("ClientInfo"))
        productTypes.emplace(platform::lowerAsciiGbk(info.attribute("ClientType").value()),
                             platform::readDecimalInt(info.attribute("PackageProductType").value()));

    const auto package = packages.find(m_nFunctionNumber);
    if (package != packages.end()) {
        // The suffix is added to whatever the file names: "Quintal" becomes "Quintal_x64", type 4
        // in the built-in table.
        const std::string client = package->second + "_x64";
        // The name becomes part of a file name in the library's folder.
        if (IsBareFileName(client))
            m_strClientName = client;
        else
            std::fprintf(stderr, "Update: client package name refused: %s\n", platform::gbkToUtf8(client).c_str());
    }
    // Once the file maps even one client type, the built-in table is not consulted, and a client
    // absent from the map keeps type 2. The lowered name stays in the member and so also goes into
    // the per-client file name.
    if (!productTypes.empty()) {
        m_strClientName = platform::lowerAsciiGbk(m_strClientName);
        const auto type = productTypes.find(m_strClientName);
        if (type != productTypes.end()) m_nPackageProductType = type->second;
        return m_nPackageProductType;
    }
    for (const auto& known : kClientTypes) {
        if (platform::equalsNoCaseGbk(known.client, m_strClientName)) {
            m_nPackageProductType = known.productType;
            break;
        }
    }
    return m_nPackageProductType;
}

// Replaces only the OnePackageInfo entries; whatever else the document holds, such as recorded
// installations, is saved along with them.
int CUpdatePackagesInfo::WriteDownloadList() {
    pugi::xml_node packages = m_xmlDoc.child("PackagesInfo");
    if (!packages) packages = m_xmlDoc.append_child("PackagesInfo");
    pugi::xml_node download = packages.child("DownLoadInfo");
    // Removing a node invalidates its handle, so each pass asks for the first remaining entry
    // again.
    if (download) {
        while (pugi::xml_node old = download.child("OnePackageInfo")) download.remove_child(old);
    } else {
        download = packages.append_child("DownLoadInfo");
    }
    for (const UpdatePackageEntry& entry : m_arPackages) {
        pugi::xml_node node = download.append_child("OnePackageInfo");
        node.append_attribute("Version") = entry.Version.c_str();
        node.append_attribute("Type") = entry.Type;
        node.append_attribute("IsMustUpdate") = entry.IsMustUpdate;
        node.append_attribute("PackageName") = entry.PackageName.c_str();
        node.append_attribute("UpdateInstruction") = entry.UpdateInstruction.c_str();
    }
    SaveDocument();
    return 1;
}

int CUpdatePackagesInfo::HasMustUpdate() const {
    for (const UpdatePackageEntry& entry : m_arPackages)
        if (entry.IsMustUpdate != 0) return 1;
    return 0;
}

std::string CUpdatePackagesInfo::JoinTexts(const std::vector<std::string>& strings, const std::string& separator) {
    std::string joined;
    for (const std::string& text : strings) joined += text + separator;
    // An empty list gives an empty text, and trailing empty strings vanish: {"a", ""} with "," is
    // first "a,,", then "a".
    return gbktext::trimRight(joined, separator);
}

std::string CUpdatePackagesInfo::DocumentBytes() const {
    std::ostringstream out;
    // format_no_declaration only stops pugixml from adding a default declaration; a declaration
    // node in the document is still written. The empty indent gives line breaks without leading
    // blanks.
    m_xmlDoc.save(out, "", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // Line breaks inside attribute values are written as references, so every
    // line feed here ends a line.
    std::string bytes;
    for (char c : out.str()) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

bool CUpdatePackagesInfo::SaveDocument() const {
    if (platform::writeFileReplacing(m_strFilePath, DocumentBytes())) return true;
    std::fprintf(stderr, "Update: cannot save %s\n", m_strFilePath.string().c_str());
    return false;
}

std::filesystem::path CUpdatePackagesInfo::LibraryFolder() {
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        // The result is copied while the lock is held, so a concurrent SetLibraryFolder cannot
        // change it midway.
        if (!FolderOverride().empty()) return FolderOverride();
    }
    // The address of this very function identifies the module it was loaded from. The folder is
    // worked out once, and an override does not alter it.
    static const std::filesystem::path own =
        platform::moduleFolderOf(reinterpret_cast<const void*>(&CUpdatePackagesInfo::LibraryFolder));
    return own;
}

// Affects later calls of LibraryFolder only; an object already built keeps its file path.
void CUpdatePackagesInfo::SetLibraryFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderOverride() = folder;
}
