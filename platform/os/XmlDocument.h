#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace platform {

// The XML document object of the system ("MSXML2.DOMDocument"): texts are
// loaded synchronously from wide strings, elements are reached through simple
// paths and walked in document order, and the whole document or one element
// is serialised back to text.
//
// Paths given to the select functions are constants of the program ("/Project",
// "/exchange/viewpoints", "/NodeInfo//Attribute//Param"). A value that comes
// from data (an id, a group name) is never pasted into a path: select the
// candidates and compare their attribute values in code.

class XmlDocument;

// One attribute, as the document holds it.
struct XmlAttribute {
    std::wstring name;
    std::wstring value;
    bool operator==(const XmlAttribute&) const = default;
};

// One element of an XmlDocument, or the null element that stands for "not
// found". Every operation on the null element does nothing and answers an
// empty result. An element stays valid while its document lives and neither
// it nor an ancestor has been removed or replaced by a new load.
class PLATFORM_OS_API XmlElement {
public:
    XmlElement() = default;

    // True for the null element.
    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    // Two handles are equal when they name the same element.
    bool operator==(const XmlElement&) const = default;

    // The element's tag name.
    std::wstring name() const;

    // True when the element carries attribute `name` (compared case-sensitively).
    bool hasAttribute(std::wstring_view name) const;
    // The value of attribute `name`; nullopt when the element does not carry it.
    std::optional<std::wstring> attribute(std::wstring_view name) const;
    // The value of attribute `name`; empty when the element does not carry it.
    std::wstring attributeText(std::wstring_view name) const;
    // Every attribute in document order.
    std::vector<XmlAttribute> attributes() const;
    // Sets attribute `name` to `value`: an existing attribute keeps its place,
    // a new one becomes the last. False, and nothing changes, when `name` is
    // not an XML name (isXmlName) or the element is null.
    bool setAttribute(std::wstring_view name, std::wstring_view value);
    // Removes attribute `name`; false when the element does not carry it.
    bool removeAttribute(std::wstring_view name);

    // True when the element has any child node: element, text or comment.
    bool hasChildNodes() const;
    // The child elements in document order; other child nodes are skipped.
    std::vector<XmlElement> childElements() const;
    // The parent element; null for the document's root element.
    XmlElement parent() const;
    // Appends a new element `name` as the last child and answers it; null,
    // and nothing changes, when `name` is not an XML name.
    XmlElement appendElement(std::wstring_view name);
    // Appends a deep copy of `source` (an element of this or of any other
    // document) as the last child and answers the copy; null when `source`
    // is null or is this element or one of its ancestors.
    XmlElement appendCopy(const XmlElement& source);
    // Removes `child` with its contents; false, and nothing changes, when it
    // is not a child of this element. Handles to the removed elements die.
    bool removeChild(const XmlElement& child);

    // The first element that the constant `path` selects from this element
    // ("/a/b" starts at the document); null when none does or the path is not
    // a valid expression.
    XmlElement selectSingleNode(std::wstring_view path) const;
    // Every element the constant `path` selects, in document order.
    std::vector<XmlElement> selectNodes(std::wstring_view path) const;

    // The element with its attributes and contents as XML text (no declaration).
    std::wstring xml() const;

private:
    friend class XmlDocument;
    explicit XmlElement(pugi::xml_node_struct* node) : m_node(node) {}

    pugi::xml_node_struct* m_node = nullptr;
};

class PLATFORM_OS_API XmlDocument {
public:
    // An empty document: no root element; xml() is empty.
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the contents with the document that `text` holds. The text is
    // already characters, so the encoding its declaration names is not looked
    // at (stored texts say "utf - 8"); the declaration is kept as written and
    // serialised again. Comments and processing instructions are kept;
    // white-space-only text between elements is not. A text that is empty,
    // is not well-formed or has not exactly one root element leaves the
    // document empty and answers false.
    bool loadXml(std::wstring_view text);

    // Loads the file at `file`: UTF-8, or UTF-16 with a byte-order mark, or
    // GBK when its declaration names GBK, GB2312, GB18030 or CP936. False,
    // and the document left empty, when the file cannot be read, is larger
    // than maxFileBytes or does not load as loadXml would.
    bool load(const std::filesystem::path& file);
    static constexpr std::uintmax_t maxFileBytes = 64u << 20;

    // Writes the document to `file` in UTF-8 with the declaration
    // <?xml version="1.0" encoding="utf-8"?>, through a temporary file that
    // replaces the target; false, the old file kept, when a step fails or
    // the document has no root element.
    bool save(const std::filesystem::path& file) const;

    // The root element; null when the document is empty.
    XmlElement documentElement() const;
    // As XmlElement::selectSingleNode and selectNodes, from the document.
    XmlElement selectSingleNode(std::wstring_view path) const;
    std::vector<XmlElement> selectNodes(std::wstring_view path) const;

    // The whole document as XML text: the declaration when the loaded text
    // had one, then the nodes without added line breaks or indentation.
    std::wstring xml() const;

private:
    std::unique_ptr<pugi::xml_document> m_document;
};

// True when `name` can name an element or an attribute: an XML name without
// a colon (the colon would need a namespace prefix declared for it).
PLATFORM_OS_API bool isXmlName(std::wstring_view name);

}  // namespace platform
