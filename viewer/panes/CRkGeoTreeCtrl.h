#pragma once

// The geology tree: a tree of geology topics with check boxes, read from the
// file "Test/GeoTreeXML.xml" in the user's data folder, shown by the
// classification pane in display mode 2 and copied into the classification
// tree when the pane leaves that mode. User-interface thread only.

#include "viewer/panes/TreeItemRecord.h"

#include <QTreeWidget>

#include <filesystem>
#include <string>

class TreeCtrlExCore;
namespace platform {
class XmlElement;
}

class CRkGeoTreeCtrl : public QTreeWidget {
public:
    explicit CRkGeoTreeCtrl(QWidget* parent = nullptr);
    ~CRkGeoTreeCtrl() override;

    // The geology tree file: "Test/GeoTreeXML.xml" in the data folder
    // "Tarnel/RkStratahub/Strataview/Data" of the user; empty when that
    // folder cannot be made.
    static std::filesystem::path GeoTreeFile();

    // Empties the tree and its records, then reads the geology tree file.
    void LoadTreeXml();
    // The same from `file`: the root element `Item`; every element's `name`
    // makes a ticked item, a nameless element lifts its children one level.
    // A file that is missing or does not parse leaves the tree empty; false then.
    bool LoadTreeXmlFile(const std::filesystem::path& file);

    // Replaces the children of `targetParent` in `target` with a copy of the
    // whole geology tree. The copies get records of their own, appended to
    // `targetRecords`, so that reloading this tree leaves them valid. A null
    // parent does nothing.
    void CopyTreeTo(TreeCtrlExCore& target, QTreeWidgetItem* targetParent, TreeItemRecords& targetRecords) const;

    // The records, one per item, in creation order.
    const TreeItemRecords& Records() const { return m_records; }

private:
    void ReadElement(const platform::XmlElement& element, QTreeWidgetItem* parent, int depth);
    void ClearAll();

    TreeItemRecords m_records;
};
