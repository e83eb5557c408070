/*
 * Reads, queries, edits and writes XML trees that pugixml holds, with wide strings at the
 * interface and UTF-8 inside. A document owns its tree; an element is only a node pointer into it,
 * so it must not be used once that tree is reloaded or destroyed or its node removed. Loading a
 * file turns its bytes into wide text, then UTF-8, then a tree with exactly one root element.
 * Failures come back as false, an empty element or an empty list, and methods called on an empty
 * element do nothing.
 */
#include "platform/os/XmlDocument.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace platform {

namespace {

// Declaration, comments and processing instructions are kept so that a
// document survives a load and a serialisation; DOCTYPE is skipped and no
// entity of it is ever expanded.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

// Wraps the stored pointer again for one call. The wrapper owns nothing, and a change made through
// it is made in the document's own tree.
pugi::xml_node nodeOf(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

std::string xmlUtf8(std::wstring_view text) { return wideToUtf8(text); }
std::wstring xmlWide(const char* utf8) { return utf8ToWide(utf8); }

std::wstring printed(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return utf8ToWide(out.str());
}

// The constructor throws for a path that does not parse, and evaluate_node_set throws for one that
// gives no node set, such as "count(a)". Both end in the empty set.
pugi::xpath_node_set selected(const pugi::xml_node& context, std::wstring_view path) {
    if (!context) return {};
    try {
        pugi::xpath_query query(xmlUtf8(path).c_str());
        return query.evaluate_node_set(context);
    } catch (const pugi::xpath_exception&) {
        return {};  // not a valid path: nothing selected
    }
}

std::vector<XmlElement> elementsOf(const pugi::xpath_node_set& nodes, XmlElement (*make)(pugi::xml_node_struct*)) {
    std::vector<XmlElement> elements;
    elements.reserve(nodes.size());
    for (const pugi::xpath_node& node : nodes) {
        // A path may also pick text, comments or attributes. For an attribute match node() is
        // empty, so "//@id" gives an empty list here.
        if (node.node().type() == pugi::node_element) elements.push_back(make(node.node().internal_object()));
    }
    return elements;
}

bool isNameStart(wchar_t c) {
    auto in = [c](unsigned lo, unsigned hi) { return static_cast<unsigned>(c) >= lo && static_cast<unsigned>(c) <= hi; };
    // The gaps between the ranges matter: 0xD7 and 0xF7, the multiplication and division signs,
    // lie in them and are refused. The colon is not accepted either, so "a:b" is no name here.
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || in(0xC0, 0xD6) || in(0xD8, 0xF6) ||
           in(0xF8, 0x2FF) || in(0x370, 0x37D) || in(0x37F, 0x1FFF) || in(0x200C, 0x200D) || in(0x2070, 0x218F) ||
           in(0x2C00, 0x2FEF) || in(0x3001, 0xD7FF) || in(0xF900, 0xFDCF) || in(0xFDF0, 0xFFFD) ||
           in(0x10000, 0xEFFFF);
}

bool isNameChar(wchar_t c) {
    auto in = [c](unsigned lo, unsigned hi) { return static_cast<unsigned>(c) >= lo && static_cast<unsigned>(c) <= hi; };
    return isNameStart(c) || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9') || c == 0xB7 || in(0x300, 0x36F) ||
           in(0x203F, 0x2040);
}

// The declared encoding of a file's first bytes, lower-cased; empty when the
// file has no declaration or it names none.
std::string declaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    // The closing quote must be the same character as the opening one. With encoding="GB2312" the
    // text between them gives "gb2312".
    std::size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    std::size_t end = declaration.find(declaration[quote], quote + 1);
    if (end == std::string_view::npos) return {};
    return lowerAsciiGbk(declaration.substr(quote + 1, end - quote - 1));
}

std::wstring fileText(const std::string& bytes) {
    auto startsWith = [&bytes](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
    // A byte order mark is tested first and outranks any declared encoding. It is cut off before
    // the conversion.
    if (startsWith("\xEF\xBB\xBF")) return utf8ToWide(std::string_view(bytes).substr(3));
    if (startsWith("\xFF\xFE")) return utf16leBytesToWide(std::string_view(bytes).substr(2));
    if (startsWith("\xFE\xFF")) {
        std::string swapped = bytes.substr(2);
        // Swaps the bytes of each pair to make little-endian text: 00 41 becomes 41 00. The bound
        // i + 1 leaves an odd last byte where it is.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return utf16leBytesToWide(swapped);
    }
    const std::string encoding = declaredEncoding(bytes);
    if (encoding == "gbk" || encoding == "gb2312" || encoding == "gb18030" || encoding == "cp936") {
        return gbkToWide(bytes);
    }
    // Files without a declaration, and those naming another encoding, are taken as UTF-8.
    return utf8ToWide(bytes);
}

}  // namespace

// ---- XmlElement ----

std::wstring XmlElement::name() const { return m_node ? xmlWide(nodeOf(m_node).name()) : std::wstring(); }

bool XmlElement::hasAttribute(std::wstring_view name) const {
    return m_node && nodeOf(m_node).attribute(xmlUtf8(name).c_str());
}

// Tells a missing attribute (nullopt) from an empty one (an empty string); attributeText gives an
// empty string for both.
std::optional<std::wstring> XmlElement::attribute(std::wstring_view name) const {
    if (!m_node) return std::nullopt;
    pugi::xml_attribute found = nodeOf(m_node).attribute(xmlUtf8(name).c_str());
    if (!found) return std::nullopt;
    return xmlWide(found.value());
}

std::wstring XmlElement::attributeText(std::wstring_view name) const {
    return attribute(name).value_or(std::wstring());
}

std::vector<XmlAttribute> XmlElement::attributes() const {
    std::vector<XmlAttribute> result;
    if (!m_node) return result;
    for (const pugi::xml_attribute& each : nodeOf(m_node).attributes()) {
        result.push_back({xmlWide(each.name()), xmlWide(each.value())});
    }
    return result;
}

bool XmlElement::setAttribute(std::wstring_view name, std::wstring_view value) {
    // The name is checked here because pugixml stores and prints names as given, so a bad one
    // would make the output unreadable as XML.
    if (!m_node || !isXmlName(name)) return false;
    pugi::xml_node node = nodeOf(m_node);
    const std::string key = xmlUtf8(name);
    pugi::xml_attribute found = node.attribute(key.c_str());
    // An existing attribute keeps its place and only its value changes; a new one goes last.
    if (!found) found = node.append_attribute(key.c_str());
    return found && found.set_value(xmlUtf8(value).c_str());
}

bool XmlElement::removeAttribute(std::wstring_view name) {
    return m_node && nodeOf(m_node).remove_attribute(xmlUtf8(name).c_str());
}

// Counts text and comments too, so it can be true while childElements is empty, as for
// <a>text</a>.
bool XmlElement::hasChildNodes() const { return m_node && nodeOf(m_node).first_child(); }

std::vector<XmlElement> XmlElement::childElements() const {
    std::vector<XmlElement> result;
    if (!m_node) return result;
    for (const pugi::xml_node& child : nodeOf(m_node).children()) {
        if (child.type() == pugi::node_element) result.push_back(XmlElement(child.internal_object()));
    }
    return result;
}

XmlElement XmlElement::parent() const {
    if (!m_node) return {};
    pugi::xml_node up = nodeOf(m_node).parent();
    // The parent of the root element is the document node, which is no element, so a walk upwards
    // ends there with an empty handle.
    return up.type() == pugi::node_element ? XmlElement(up.internal_object()) : XmlElement();
}

XmlElement XmlElement::appendElement(std::wstring_view name) {
    if (!m_node || !isXmlName(name)) return {};
    return XmlElement(nodeOf(m_node).append_child(xmlUtf8(name).c_str()).internal_object());
}

XmlElement XmlElement::appendCopy(const XmlElement& source) {
    if (!m_node || !source.m_node) return {};
    // Refuses to copy an element into itself or into one of its descendants. In <a><b/></a>,
    // copying a into b fails, while copying b into a adds a second b.
    for (XmlElement up = *this; up; up = up.parent()) {
        if (up == source) return {};
    }
    return XmlElement(nodeOf(m_node).append_copy(nodeOf(source.m_node)).internal_object());
}

bool XmlElement::removeChild(const XmlElement& child) {
    // Only a direct child is removed; a deeper descendant gives false. Afterwards handles to the
    // child or to anything below it are dangling.
    if (!m_node || !child.m_node || nodeOf(child.m_node).parent() != nodeOf(m_node)) return false;
    return nodeOf(m_node).remove_child(nodeOf(child.m_node));
}

XmlElement XmlElement::selectSingleNode(std::wstring_view path) const {
    std::vector<XmlElement> all = selectNodes(path);
    return all.empty() ? XmlElement() : all.front();
}

// A relative path starts at this element, but one beginning with "/" starts at the root of the
// whole tree.
std::vector<XmlElement> XmlElement::selectNodes(std::wstring_view path) const {
    if (!m_node) return {};
    return elementsOf(selected(nodeOf(m_node), path), [](pugi::xml_node_struct* n) { return XmlElement(n); });
}

std::wstring XmlElement::xml() const { return m_node ? printed(nodeOf(m_node)) : std::wstring(); }

// ---- XmlDocument ----

XmlDocument::XmlDocument() : m_document(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
// Moving hands over the heap-held tree without relocating it, so element handles stay valid. The
// moved-from document holds null, which is why the other methods test m_document.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::loadXml(std::wstring_view text) {
    if (!m_document) m_document = std::make_unique<pugi::xml_document>();
    const std::string utf8 = xmlUtf8(text);
    // The encoding is given explicitly because the text is UTF-8 by now, even when its declaration
    // still says "gbk". The previous tree is discarded whether or not the parse succeeds.
    pugi::xml_parse_result result = m_document->load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    std::size_t roots = 0;
    if (result) {
        for (const pugi::xml_node& child : m_document->children()) roots += child.type() == pugi::node_element;
    }
    // pugixml accepts several top-level elements, so "<a/><b/>" parses but is refused here with
    // two roots. The reset keeps a partly parsed tree from staying behind.
    if (roots != 1) {
        m_document->reset();
        return false;
    }
    return true;
}

bool XmlDocument::load(const std::filesystem::path& file) {
    std::string bytes;
    if (!readFileBytes(file, bytes, maxFileBytes)) {
        // A failed read also empties the document, as a failed parse does, so content of an
        // earlier load is not mistaken for this file's.
        if (m_document) m_document->reset();
        return false;
    }
    return loadXml(fileText(bytes));
}

bool XmlDocument::save(const std::filesystem::path& file) const {
    // Without a root element nothing is written, and an existing file is left as it was.
    if (!documentElement()) return false;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    for (const pugi::xml_node& child : m_document->children()) {
        // The loaded declaration is dropped in favour of the one written above: a document read
        // from GBK would otherwise name that encoding over UTF-8 bytes. Top-level comments and
        // processing instructions are kept.
        if (child.type() != pugi::node_declaration) child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return writeFileReplacing(file, out.str());
}

XmlElement XmlDocument::documentElement() const {
    return m_document ? XmlElement(m_document->document_element().internal_object()) : XmlElement();
}

XmlElement XmlDocument::selectSingleNode(std::wstring_view path) const {
    std::vector<XmlElement> all = selectNodes(path);
    return all.empty() ? XmlElement() : all.front();
}

// Paths start at the document node, so the relative path "a" matches a root element named a.
std::vector<XmlElement> XmlDocument::selectNodes(std::wstring_view path) const {
    if (!m_document) return {};
    return elementsOf(selected(*m_document, path), [](pugi::xml_node_struct* n) { return XmlElement(n); });
}

// Unlike save, this adds no declaration; one appears only if the loaded text had it.
std::wstring XmlDocument::xml() const { return m_document ? printed(*m_document) : std::wstring(); }

bool isXmlName(std::wstring_view name) {
    // The empty test must come first, since front() and begin() + 1 need at least one character.
    // "a1" passes, "1a" does not.
    if (name.empty() || !isNameStart(name.front())) return false;
    return std::all_of(name.begin() + 1, name.end(), isNameChar);
}

}  // namespace platform
