/*
 * Shows the material library as a list of thumbnails beside a property grid, and lets the user
 * choose, add, delete and edit materials. The selection is kept as a key and looked up in the
 * library on each use, so no pointer into the JSON tree outlives a change. Edits touch only the
 * library in memory and set m_modified. onOK writes the file and then clears away pictures of
 * deleted materials, while onCancel leaves the file alone.
 */
#include "viewer/libraries/CrkBimAttributeDLG.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/MaterialLists.h"

#include "platform/os/DecimalText.h"
#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/ColorRef.h"
#include "platform/ui/PropertyGrid.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>

#include <cstdio>
#include <vector>

using platform::ui::PropertyGrid;
using platform::ui::PropertyGridColorProperty;
using platform::ui::PropertyGridProperty;

namespace {

const wchar_t* const kMaterialCaption = L"BIM材质窗口";

}  // namespace

// The first number goes into the lowest byte, as in a Windows COLORREF: "10,20,30" gives 10 + (20
// << 8) + (30 << 16) = 0x1E140A. No parts at all give white, missing parts count as 0, and parts
// after the third are ignored. Only the low 8 bits of a number are kept, so 256 becomes 0.
uint32_t ParseLibraryColor(const std::wstring& text) {
    std::vector<std::wstring> parts;
    SplitCommaList(text, parts);
    if (parts.empty()) return 0xFFFFFF;
    uint32_t color = 0;
    for (size_t i = 0; i < 3 && i < parts.size(); ++i) {
        const int32_t part = platform::readDecimalInt(WideToAnsiString(parts[i]));
        color |= (uint32_t(part) & 0xFF) << (8 * i);
    }
    return color;
}

CrkBimAttributeDLG::CrkBimAttributeDLG(int mode, QWidget* parent)
    : Dialog(parent, kTemplateId), m_mode(mode), m_library(MaterialLibraryFilePath()) {
    setObjectName(QStringLiteral("CrkBimAttributeDLG"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("材质"), platform::ui::kModalFrameStyle, {411, 266});

    // The rectangles are left, top, right and bottom in dialog units, hence the sums of position
    // and size; mapDialogRect converts them.
    addControl<QGroupBox>(0, mapDialogRect({222, 12, 222 + 186, 12 + 228}), QStringLiteral("属性"));
    addControl<QGroupBox>(0, mapDialogRect({0, 12, 216, 12 + 228}), QStringLiteral("材质"));
    auto* list = addControl<MaterialThumbnailList>(kListId, mapDialogRect({6, 23, 6 + 204, 23 + 216}));
    list->m_onPress = [this](int row, Qt::MouseButton button) {
        if (button == Qt::LeftButton) OnListClick(row);
        if (button == Qt::RightButton) OnListRightClick(row);
    };
    m_list = list;
    m_grid = addControl<PropertyGrid>(kGridId, mapDialogRect({228, 24, 228 + 174, 24 + 216}));
    m_grid->setHeaderVisible(false);
    m_grid->setDescriptionRows(3);
    m_grid->setChangeHandler([this](PropertyGridProperty& property) { OnPropertyChanged(property); });
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({294, 246, 294 + 50, 246 + 14}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({348, 246, 348 + 50, 246 + 14}));

    m_menu.appendItem(kAddCommand, L"添加节点");
    m_menu.appendItem(kDeleteCommand, L"删除节点");
}

CrkBimAttributeDLG::~CrkBimAttributeDLG() = default;

bool CrkBimAttributeDLG::onInitDialog() {
    Dialog::onInitDialog();
    m_grid->setNameColumnWidth(m_grid->width() / 3);
    BuildList();
    EmptyGrid();
    return true;
}

// Returns a pointer into the library's own tree, or null when the key finds nothing. Removing the
// material ends the pointer's life, so callers fetch it anew and do not store it.
Json::Value* CrkBimAttributeDLG::selectedMaterial() { return FindLibraryMaterial(m_library.root(), m_selectedKey); }

void CrkBimAttributeDLG::BuildList() {
    if (!FillMaterialList(*m_list, m_library.root(), ProgramPictureFolder()))
        platform::messageBox(L"文件中贴图不符合要求", L"错误", platform::MB_OK, this);
}

void CrkBimAttributeDLG::EmptyGrid() { m_grid->removeAll(); }

void CrkBimAttributeDLG::FillGrid(const Json::Value& material) {
    auto node = std::make_unique<PropertyGridProperty>(QStringLiteral("节点属性"));
    node->addSubItem(std::make_unique<PropertyGridProperty>(
        QStringLiteral("名称"), QString::fromStdWString(LibraryText(material, LibraryNameMember())),
        QStringLiteral("节点名称")));
    auto type = std::make_unique<PropertyGridProperty>(QStringLiteral("类型属性"));
    // The ID is also the key under which AddMaterial stores the material, so the field is shown
    // but cannot be edited. A changed ID would no longer match its key.
    type->addSubItem(std::make_unique<PropertyGridProperty>(
                         QStringLiteral("ID"), QString::fromStdWString(LibraryText(material, kLibraryIdMember)),
                         QStringLiteral("节点ID")))
        ->enable(false);
    // OnPropertyChanged recognises this property by its caption and casts it to the colour type,
    // so the caption must stay the same in both places and belong to no other kind of property.
    auto color = std::make_unique<PropertyGridColorProperty>(
        QStringLiteral("颜色"), ParseLibraryColor(LibraryText(material, LibraryColorMember())),
        QStringLiteral("材质的颜色"));
    color->enableOtherButton(QStringLiteral("其他..."));
    color->enableAutomaticButton(QStringLiteral("默认"),
                                 platform::ui::colorRefOf(QApplication::palette().color(QPalette::Button)));
    type->addSubItem(std::move(color));
    auto picture = std::make_unique<CrkChartlet>(QStringLiteral("贴图"), QString());
    picture->setPictureName(LibraryText(material, LibraryPictureMember()));
    type->addSubItem(std::move(picture));
    m_grid->addProperty(std::move(node));
    m_grid->addProperty(std::move(type));
}

void CrkBimAttributeDLG::OnListClick(int index) {
    if (index < 0) {
        m_selectedKey.clear();
        return;
    }
    m_selectedKey = MaterialKeyAt(*m_list, index);
    // A row whose key is not in the library counts as no selection, and the grid keeps its
    // content.
    const Json::Value* material = selectedMaterial();
    if (!material) {
        m_selectedKey.clear();
        return;
    }
    // FillGrid only adds properties, so the old ones have to go first.
    EmptyGrid();
    FillGrid(*material);
}

void CrkBimAttributeDLG::OnListRightClick(int index) {
    m_selectedKey = MaterialKeyAt(*m_list, index);
    const bool hit = selectedMaterial() != nullptr;
    if (!hit) m_selectedKey.clear();
    // Exactly one of the two commands is enabled: delete on a material, add on an empty place.
    m_menu.enableByCommand(kAddCommand, !hit);
    m_menu.enableByCommand(kDeleteCommand, hit);
    m_menu.trackAtCursor(this);
}

// Choices from the context menu arrive here by the ids given in the constructor. Other commands go
// on to the base class.
bool CrkBimAttributeDLG::onCommand(int id, int notifyCode) {
    if (id == kAddCommand) {
        AddMaterial();
        return true;
    }
    if (id == kDeleteCommand) {
        DeleteSelectedMaterial();
        return true;
    }
    return Dialog::onCommand(id, notifyCode);
}

void CrkBimAttributeDLG::AddMaterial() {
    // One new GUID serves as both the ID member and the key in the library. The starting colour is
    // written in the comma form that ParseLibraryColor reads, here white.
    const std::string id = WideToAnsiString(NewGuidText());
    Json::Value material(Json::objectValue);
    material[kLibraryIdMember] = id;
    material[LibraryNameMember()] = WideToAnsiString(L"默认贴图");
    material[LibraryColorMember()] = "255,255,255";
    material[LibraryPictureMember()] = WideToAnsiString(kDefaultPictureName);
    m_library.root()[id] = std::move(material);
    m_selectedKey.clear();
    EmptyGrid();
    BuildList();
    m_modified = true;
}

void CrkBimAttributeDLG::DeleteSelectedMaterial() {
    const Json::Value* material = selectedMaterial();
    if (!material) return;
    // The picture name is noted before the material is removed, since the pointer is dead
    // afterwards. The file itself stays until the library is saved, so cancelling loses no
    // picture.
    m_deletedPictures.insert(LibraryText(*material, LibraryPictureMember()));
    const std::string key = m_selectedKey;
    m_library.root().removeMember(key);
    m_selectedKey.clear();
    EmptyGrid();
    BuildList();
    m_modified = true;
}

void CrkBimAttributeDLG::OnPropertyChanged(PropertyGridProperty& property) {
    if (Json::Value* material = selectedMaterial()) {
        // StoreMaterialChange gets the first try, and a colour it does not take is stored here.
        // The text reverses ParseLibraryColor: 0x1E140A becomes "10,20,30". The longest result,
        // "255,255,255", needs 12 bytes with its end mark, well within the buffer.
        if (StoreMaterialChange(*material, property)) {
            m_modified = true;
        } else if (property.name() == QStringLiteral("颜色")) {
            const QColor color = platform::ui::qColorOf(static_cast<PropertyGridColorProperty&>(property).color());
            char text[40];
            std::snprintf(text, sizeof text, "%d,%d,%d", color.red(), color.green(), color.blue());
            (*material)[LibraryColorMember()] = text;
            m_modified = true;
        }
    }
    // The list is rebuilt so that its rows follow the changed material; the selection survives
    // because it is a key and not a row.
    BuildList();
}

void CrkBimAttributeDLG::onOK() {
    const Json::Value* material = selectedMaterial();
    // Only mode 1 insists on a selected material. In other modes the dialog can close without one,
    // and m_chosen then keeps its earlier value.
    if (m_mode == 1 && !material) {
        platform::messageBox(L"请选择一个有效的材质项", kMaterialCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION,
                             this);
        return;
    }
    if (material) m_chosen = *material;
    if (m_modified) {
        // A failed save leaves the dialog open and m_modified set, so pressing OK again retries.
        // Pictures are removed only after a successful save, because until then the file on disk
        // may still name them.
        if (!m_library.save()) {
            platform::messageBox(LibrarySaveFailureText(m_library), kMaterialCaption,
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            return;
        }
        m_modified = false;
        RemoveUnusedPictures();
    }
    endDialog(platform::IDOK);
}

void CrkBimAttributeDLG::RemoveUnusedPictures() {
    // The names are handed over together with the current library and the physical material file,
    // because a deleted material's picture may still be named elsewhere. Clearing the set keeps a
    // later call from handling the same names again.
    RemoveUnnamedPictures(m_deletedPictures, m_library.root(), PhysicalMaterialFilePath(), ProgramPictureFolder());
    m_deletedPictures.clear();
}

void CrkBimAttributeDLG::onCancel() {
    // The question appears only when there are unsaved changes, and any answer but yes keeps the
    // dialog open.
    if (m_modified && platform::messageBox(L"材质数据将不被保存,确定吗", kMaterialCaption,
                                           platform::MB_YESNO | platform::MB_ICONEXCLAMATION,
                                           this) != platform::IDYES) {
        return;
    }
    endDialog(platform::IDCANCEL);
}

void CrkBimAttributeDLG::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed here and never reaches the base class, so it neither closes the dialog
    // nor brings up the question about unsaved changes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    Dialog::keyPressEvent(event);
}
