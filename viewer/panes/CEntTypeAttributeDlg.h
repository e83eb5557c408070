#pragma once

// The type-attribute dialog (template 320, "实体类型扩展属性定义"): the user
// picks an entity type of the drawing, a folder of text exports of another
// modelling program and a class of exported elements, ticks properties of
// that class and applies; the ticked properties become the type's section of
// TypeAttribConfig.ini ("Count", "Tag%d", "Name%d"). "生成属性文件" runs the
// classification pane's attribute application over the folder.

#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

class CClassView;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

// The lines of one usable export file and the class it names.
struct ClassSample {
    std::wstring className;
    std::vector<std::wstring> lines;
};

class CEntTypeAttributeDlg : public platform::ui::Dialog {
public:
    static constexpr int IDD = 320;
    static constexpr int IDC_TYPE_LIST = 1009;
    static constexpr int IDC_TYPE_NAMES = 1016;
    static constexpr int IDC_DATA_FOLDER = 1014;
    static constexpr int IDC_CLASS_LIST = 1010;
    static constexpr int IDC_PROPERTY_TREE = 1000;
    static constexpr int IDC_APPLY = 1015;
    static constexpr int IDC_PROGRESS = 1018;
    static constexpr int IDC_IMPORT = 1012;
    static constexpr int IDC_EXPORT = 1013;
    static constexpr int IDC_GENERATE = 1017;
    static constexpr int IDC_BROWSE = 1019;

    // `classView` runs the attribute application (may be null: the button
    // does nothing); `typeAttribIni` is the path of TypeAttribConfig.ini.
    CEntTypeAttributeDlg(CClassView* classView, std::wstring typeAttribIni, QWidget* parent = nullptr);
    ~CEntTypeAttributeDlg() override;

    // Takes the folder text and scans it: every usable export file of a class
    // not yet kept is kept, and the class list shows the kept classes.
    void OnChangeDataFolder();
    // A type row became selected: its code is the selected type and the
    // type's stored names fill list 1016.
    void OnTypeItemChanged(int row);
    // A class row became selected: its groups and properties fill the tree.
    void OnClassItemChanged(int row);
    // Replaces the selected type's section with the ticked properties.
    void OnApply();
    // Runs the classification pane's attribute application over the folder.
    void OnGenerateAttributeFiles();
    // "功能暂未开通".
    void OnNotAvailable();

    // True when the export's lines can be offered: at least 4 lines, the
    // second holding "nwOaGeometry".
    static bool IsUsableExport(const std::vector<std::wstring>& lines);
    // The class named by the fourth line of an export.
    static std::wstring ExportClassName(const std::vector<std::wstring>& lines);
    // True for a group line ("Attribute CN=").
    static bool IsGroupLine(const std::wstring& line);
    // The caption a line shows in the property tree.
    static std::wstring GetLineCaption(const std::wstring& line);

    const std::wstring& SelectedTypeCode() const { return m_strTypeCode; }
    const std::vector<ClassSample>& Samples() const { return m_samples; }
    QTreeWidget& TypeList() const { return *m_pTypeList; }
    QListWidget& TypeNames() const { return *m_pTypeNames; }
    QTreeWidget& ClassList() const { return *m_pClassList; }
    QTreeWidget& PropertyTree() const { return *m_pPropertyTree; }
    QProgressBar& Progress() const { return *m_pProgress; }
    QLineEdit& DataFolder() const { return *m_pDataFolder; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;

private:
    void FillTypeList();
    void FillTypeAttributeList();
    void ScanDataFolder();
    void FillClassList();
    void SaveCheckedEntries(QTreeWidgetItem* item, int& count);
    void BrowseDataFolder();

    CClassView* m_pClassView;
    std::wstring m_strTypeAttribIni;
    std::wstring m_strTypeList;
    std::wstring m_strTypeCode;
    std::wstring m_strDataFolder;
    std::vector<ClassSample> m_samples;
    int m_nFileCount = 0;

    QTreeWidget* m_pTypeList = nullptr;
    QListWidget* m_pTypeNames = nullptr;
    QLineEdit* m_pDataFolder = nullptr;
    QTreeWidget* m_pClassList = nullptr;
    QTreeWidget* m_pPropertyTree = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
