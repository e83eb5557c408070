#pragma once

// The package export of the classification: the export form of the project
// XML becomes a `.qmf` package chosen by the user. Every element of type
// "Node" with an ID and a name becomes a node of the element tree; every
// visible, known entity Item under it becomes an element with its geometry,
// its extended attributes as element property rows and its type code as a
// standard property row. The saved viewpoints and the current view follow
// as viewpoint rows and camera files. User-interface thread only.

#include "platform/os/XmlDocument.h"

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class CrkPublishQMF;
class FrameMessages;

// The exporter interface the shell's export command makes for one call.
class CRkExportQMF {
public:
    virtual ~CRkExportQMF() = default;
};

class RkExportqmf_Xml : public CRkExportQMF {
public:
    // `configIni` is the program's settings file (section "AppFilePath", key
    // "EXPORT": the folder of the last export; section "QMF", key "Url": the
    // producer address the package head carries, empty by default); `frame`
    // receives the progress messages and may be null.
    RkExportqmf_Xml(std::filesystem::path configIni, FrameMessages* frame);
    ~RkExportqmf_Xml() override;

    // The whole export: checks the project XML, asks for the package file
    // ("DuVaravuza 图形(*.qmf)"), remembers its folder, writes the package.
    // True when the package was written; false when the XML holds nothing to
    // export (the user is told), the user cancelled, or any step of writing
    // failed, and then no package file is left (an existing one stays as it
    // was). The roam text is not used.
    bool ExportPackage(const std::wstring& projectXml, const std::wstring& viewpointXml,
                       const std::wstring& roamXml);

    // Adds to `count` the nodes (elements of type "Node" with a name) of the
    // subtree and, for each, its child entity Items that name it as parent.
    void CountExportNodes(const platform::XmlElement& element, int32_t& count) const;

    // Fills `node` from one project XML element and its subtree (see the
    // file comment); entities go to `groupEntry` of geometry group
    // `groupNumber`, which is closed into `groups` once its counted bytes pass
    // the size of a geometry file.
    void ExportTreeNode(CrkPublishQMF& writer, Json::Value& node, Json::Value& groups, Json::Value& groupEntry,
                        const platform::XmlElement& element, int64_t& byteCount, uint32_t& groupNumber);

    // The element property rows of one entity's component information text:
    // one row per attribute of every property element of every group element,
    // under the root's "Number"; nothing for an empty text, one that does not
    // parse or a root without "Number".
    void ExportExAttributes(CrkPublishQMF& writer, const std::wstring& text);

    // Adds every viewpoint element with an id of the viewpoint exchange XML,
    // in document pre-order, then the current view as "默认视点" (the default
    // viewpoint). Nothing at all without a writer, for an empty text or one
    // that does not parse.
    void ExportViewPoints(const std::wstring& viewpointXml);
    // Adds `element` as a viewpoint when it has an id, then its child elements.
    void ExportViewPointNode(const platform::XmlElement& element);

private:
    // One entity Item of a node; false when it was skipped (unknown, not
    // openable or hidden entity).
    bool exportEntityItem(CrkPublishQMF& writer, Json::Value& node, const platform::XmlElement& item,
                          Json::Value& groupEntry, int64_t& byteCount, uint32_t groupNumber);
    void addViewPoint(const class CRkViewPointData& record, bool isDefault);
    void progress(int32_t step, int32_t total, const std::wstring& text) const;

    std::filesystem::path m_configIni;
    FrameMessages* m_frame;
    std::unique_ptr<CrkPublishQMF> m_writer;
    int32_t m_nodeTotal = 0;
    uint32_t m_subElementCounter = 0;
};

// Closes geometry group `groupNumber`: the groups array's entry of that
// number gets "Gfn" and "Cdn" (the decimal number) and `groupEntry` appended
// to its "Group".
void CloseGeometryGroup(Json::Value& groups, const Json::Value& groupEntry, uint32_t groupNumber);

// The styled text of the package head (BaseInfo.json) with `name` and `id`
// (GBK), the current local time and the producer address `url`.
std::string BuildBaseInfoJson(const std::string& name, const std::string& id, const std::string& url = {});
