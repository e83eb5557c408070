/*
 * Lets the user browse, import, edit and delete picture materials kept as JSON members under their
 * identifiers. The selected key links the thumbnail list, the property grid and the library:
 * clicks set it, and edits and deletion look the material up through it. Changes stay in memory
 * until OK saves the library, and pictures of deleted materials are dealt with after that. Methods
 * that change the library rebuild the list from it, so the thumbnails follow the data.
 */
#include "viewer/libraries/CrkMaterialManagerDlg.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/common/ShownPicture.h"
#include "viewer/libraries/CRkEditSearchCtrl.h"
#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/MaterialLists.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/WindowMessage.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

#include <filesystem>
#include <system_error>

using platform::ui::PropertyGrid;
using platform::ui::PropertyGridProperty;

namespace {

const wchar_t* const kPhysicalMaterialCaption = L"无效的材质";

// Writes the picture at `source` into the shared picture folder under its
// own file name, in the format its extension names (the file's own bytes
// when they are of that format), replacing a file of that name only once
// the whole picture is written. False when the picture cannot be read or
// written, or the file of that name is one the user made read-only (it is
// kept as it is).
bool copyPictureIntoSharedFolder(const std::filesystem::path& source) {
    std::error_code error;
    const std::filesystem::path folder = platform::wideToUtf8(SharedPictureFolder());
    // The folder is made first, since it may not exist yet. The error is not examined here; the
    // result of the copy below is what counts.
    std::filesystem::create_directories(folder, error);
    return CopyPictureFile(TextOfPath(source), TextOfPath(folder / source.filename()));
}

}  // namespace

CrkMaterialManagerDlg::CrkMaterialManagerDlg(QWidget* parent)
    : Dialog(parent, kTemplateId), m_library(PhysicalMaterialFilePath()) {
    setObjectName(QStringLiteral("CrkMaterialManagerDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("材质浏览器"), platform::ui::kModalFrameStyle, {427, 326});

    addControl<QGroupBox>(0, mapDialogRect({7, 7, 7 + 218, 7 + 285}), QStringLiteral("材质"));
    addControl<QGroupBox>(0, mapDialogRect({234, 113, 234 + 186, 113 + 178}), QStringLiteral("信息和选项"));
    addControl<QGroupBox>(0, mapDialogRect({234, 7, 234 + 186, 7 + 97}), QStringLiteral("预览"));
    m_search = addControl<CRkEditSearchCtrl>(kSearchId, mapDialogRect({17, 18, 17 + 200, 18 + 14}));
    // The list is filtered again at each change of the search text; an empty text stands for no
    // filter.
    QObject::connect(m_search, &QLineEdit::textChanged, this,
                     [this](const QString& text) { BuildList(text.toStdWString()); });
    // "分类" is shown and does nothing.
    addControl<QPushButton>(kClassButtonId, mapDialogRect({17, 34, 17 + 44, 34 + 14}), QStringLiteral("分类"));
    auto* list = addControl<MaterialThumbnailList>(kListId, mapDialogRect({17, 51, 17 + 200, 51 + 233}));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->m_onPress = [this](int row, Qt::MouseButton button) {
        if (button == Qt::LeftButton) OnListClick(row);
        if (button == Qt::RightButton) OnListRightClick(row);
    };
    m_list = list;
    m_grid = addControl<PropertyGrid>(kGridId, mapDialogRect({240, 125, 240 + 173, 125 + 156}));
    m_grid->setHeaderVisible(false);
    m_grid->setDescriptionRows(3);
    m_grid->setChangeHandler([this](PropertyGridProperty& property) { OnPropertyChanged(property); });
    addButton(kImportButtonId, QStringLiteral("新增材质图片"), mapDialogRect({17, 295, 17 + 30, 295 + 24}));
    m_previewFrame = addControl<QFrame>(kPreviewFrameId, mapDialogRect({256, 18, 256 + 144, 18 + 78}));
    m_previewFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({313, 305, 313 + 50, 305 + 14}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({370, 305, 370 + 50, 305 + 14}));

    m_menu.appendItem(kImportCommand, L"新增材质图片");
    m_menu.appendItem(kDeleteCommand, L"删除材质图片");
}

CrkMaterialManagerDlg::~CrkMaterialManagerDlg() = default;

bool CrkMaterialManagerDlg::onInitDialog() {
    Dialog::onInitDialog();
    m_grid->setNameColumnWidth(m_grid->width() / 3);
    BuildList({});
    EmptyGrid();
    return true;
}

// Looks the material up afresh at each use, because a pointer kept across a deletion would dangle.
Json::Value* CrkMaterialManagerDlg::selectedMaterial() { return FindLibraryMaterial(m_library.root(), m_selectedKey); }

// Refills the list with the materials that pass `filter`. When FillMaterialList answers false the
// user gets a message, and the dialog goes on.
void CrkMaterialManagerDlg::BuildList(const std::wstring& filter) {
    if (!FillMaterialList(*m_list, m_library.root(), SharedPictureFolder(), filter))
        platform::messageBox(L"文件中贴图不符合要求", L"错误", platform::MB_OK, this);
}

void CrkMaterialManagerDlg::EmptyGrid() { m_grid->removeAll(); }

// Appends to the grid, so EmptyGrid has to run first or the former material's rows would remain.
// The ID row is disabled because the ID is also the member name under which the material is
// stored.
void CrkMaterialManagerDlg::FillGrid(const Json::Value& material) {
    auto identity = std::make_unique<PropertyGridProperty>(QStringLiteral("标识"));
    identity
        ->addSubItem(std::make_unique<PropertyGridProperty>(
            QStringLiteral("ID"), QString::fromStdWString(LibraryText(material, kLibraryIdMember)), QStringLiteral("ID")))
        ->enable(false);
    identity->addSubItem(std::make_unique<PropertyGridProperty>(
        QStringLiteral("名称"), QString::fromStdWString(LibraryText(material, LibraryNameMember())),
        QStringLiteral("名称")));
    auto look = std::make_unique<PropertyGridProperty>(QStringLiteral("外观"));
    // The row starts with an empty value and gets its picture by name. The first file the user
    // picks therefore differs from the value and is reported as a change, even if it has the name
    // already shown.
    auto picture = std::make_unique<CrkChartlet>(QStringLiteral("贴图"), QString());
    picture->setPictureName(LibraryText(material, LibraryPictureMember()));
    look->addSubItem(std::move(picture));
    m_grid->addProperty(std::move(identity));
    m_grid->addProperty(std::move(look));
}

void CrkMaterialManagerDlg::OnListClick(int index) {
    if (index < 0) {
        m_selectedKey.clear();
        return;
    }
    m_selectedKey = MaterialKeyAt(*m_list, index);
    const Json::Value* material = selectedMaterial();
    // A row whose key no longer leads to a material is treated like empty space: the key is
    // cleared so that later commands find nothing.
    if (!material) {
        m_selectedKey.clear();
        return;
    }
    EmptyGrid();
    FillGrid(*material);
    // Records the material as it is at the click. OK copies it again, which picks up edits made in
    // the grid since then.
    m_chosen = *material;
    // The handler is optional. It gets the path of the picture and not the bare file name stored
    // in the material.
    if (m_onPicture) m_onPicture(TexturePicturePath(LibraryText(*material, LibraryPictureMember())));
}

// Importing is offered on empty space and deleting on a material, so one of the two commands is
// enabled at a time. The key is set before the menu opens because DeleteSelectedMaterial works on
// it.
void CrkMaterialManagerDlg::OnListRightClick(int index) {
    m_selectedKey = MaterialKeyAt(*m_list, index);
    const bool hit = selectedMaterial() != nullptr;
    if (!hit) m_selectedKey.clear();
    m_menu.enableByCommand(kImportCommand, !hit);
    m_menu.enableByCommand(kDeleteCommand, hit);
    m_menu.trackAtCursor(this);
}

bool CrkMaterialManagerDlg::onCommand(int id, int notifyCode) {
    switch (id) {
    // The import button and the menu entry share one path.
    case kImportButtonId:
    case kImportCommand:
        ImportPictures();
        return true;
    case kDeleteCommand:
        DeleteSelectedMaterial();
        return true;
    default:
        return Dialog::onCommand(id, notifyCode);
    }
}

bool CrkMaterialManagerDlg::onWindowMessage(platform::ui::WindowMessageEvent& message) {
    if (message.message() != kSearchTextMessage) return Dialog::onWindowMessage(message);
    // The message carries a pointer to a wide string in lParam; null is taken as an empty text,
    // which lists everything.
    const auto* text = reinterpret_cast<const wchar_t*>(message.lParam());
    BuildList(text ? std::wstring(text) : std::wstring());
    message.setResult(0);
    return true;
}

// Run after materials were added or removed: the key is dropped along with the grid, so neither
// refers to a material that may be gone.
void CrkMaterialManagerDlg::ShowWholeList() {
    m_selectedKey.clear();
    EmptyGrid();
    BuildList({});
}

void CrkMaterialManagerDlg::ImportPictures() {
    platform::FileDialogRequest request;
    request.filter = L"图片 (*.jpg)|*.jpg|所有文件(*.*)|*.*||";
    request.owner = this;
    for (const std::wstring& chosen : platform::askFileNames(request)) {
        const std::filesystem::path source = platform::wideToUtf8(chosen);
        std::error_code error;
        // A chosen path that is not a regular file, or cannot be examined, is skipped, and the
        // remaining ones are still imported.
        if (!std::filesystem::is_regular_file(source, error)) continue;
        // A picture that cannot be copied still gives its material (which
        // then shows as a missing picture).
        copyPictureIntoSharedFolder(source);
        // A fresh GUID is the key, so importing one file twice gives two materials that name the
        // same picture.
        const std::string id = WideToAnsiString(NewGuidText());
        Json::Value material(Json::objectValue);
        material[kLibraryIdMember] = id;
        // The name is the file name without its extension and the picture is the whole file name:
        // "oak.jpg" gives "oak" and "oak.jpg". The folder is not stored, so files of the same name
        // from different folders refer to one picture.
        material[LibraryNameMember()] = WideToAnsiString(platform::utf8ToWide(source.stem().string()));
        material[LibraryPictureMember()] = WideToAnsiString(platform::utf8ToWide(source.filename().string()));
        m_library.root()[id] = std::move(material);
    }
    ShowWholeList();
    m_modified = true;
}

void CrkMaterialManagerDlg::DeleteSelectedMaterial() {
    const Json::Value* material = selectedMaterial();
    if (!material) return;
    // The picture name is noted before the member is removed, since `material` points into it. The
    // file stays for now: the library on disk may still name it until OK has saved.
    m_deletedPictures.insert(LibraryText(*material, LibraryPictureMember()));
    m_library.root().removeMember(m_selectedKey);
    ShowWholeList();
    m_modified = true;
}

void CrkMaterialManagerDlg::OnPropertyChanged(PropertyGridProperty& property) {
    Json::Value* material = selectedMaterial();
    // The modified mark is set only when StoreMaterialChange reports a change.
    if (material && StoreMaterialChange(*material, property)) m_modified = true;
    // A new picture or name has to show in the thumbnails, so the list is rebuilt. The selected
    // key is kept, so further edits reach the same material.
    BuildList({});
}

void CrkMaterialManagerDlg::onOK() {
    // Both a selected row and a key that leads to a material are required; a key alone, with no
    // row selected in the list, is refused.
    const Json::Value* material = m_list->selectedItems().isEmpty() ? nullptr : selectedMaterial();
    if (!material) {
        platform::messageBox(L"请选择一个有效的材质项", kPhysicalMaterialCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        return;
    }
    m_chosen = *material;
    if (m_modified) {
        if (!m_library.save()) {
            platform::messageBox(LibrarySaveFailureText(m_library), L"材质浏览器",
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            // After a failed save the dialog stays open with the modified mark and the noted
            // pictures kept, so a later OK tries the whole again.
            return;
        }
        m_modified = false;
        // Comes after the save on purpose: removing pictures first would leave the file on disk
        // naming missing pictures if the save then failed.
        RemoveUnusedPictures();
    }
    endDialog(platform::IDOK);
}

// Hands over the noted names together with this library and the path of the other material file,
// since both may name a picture in the shared folder. The names are then cleared so that they are
// not handled twice.
void CrkMaterialManagerDlg::RemoveUnusedPictures() {
    RemoveUnnamedPictures(m_deletedPictures, m_library.root(), MaterialLibraryFilePath(), SharedPictureFolder());
    m_deletedPictures.clear();
}
