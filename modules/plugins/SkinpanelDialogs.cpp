/*
 * Builds the dialogs of the texture library and handles their buttons. CInteractionalUI is the
 * starting point: it shows and changes the library folder and opens the add, delete, modify and
 * search dialogs as modal children; delete and modify open the search dialog in turn. Constructors
 * only lay out the controls, while onInitDialog and doDataExchange fill them from the members. The
 * library is passed in as a pointer, is not owned and may be null, so the code that uses it tests
 * for that first.
 */
#include "modules/plugins/SkinpanelDialogs.h"

#include "database/KtWideCopy.h"
#include "modules/plugins/CRkPhotoCtr.h"
#include "modules/plugins/Skinpanel.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

using platform::draw::Rect;

// Control ids of the texture dialogs.
constexpr int kChooseFolderButton = 1004;
// Ids have to be unique within one dialog only. Several are shared on purpose across dialogs, so a
// change here can reach more than one of them.
constexpr int kFolderEdit = 1005;
constexpr int kAddButton = 1006;
constexpr int kDeleteButton = 1007;
constexpr int kModifyButton = 1008;
constexpr int kSearchButton = 1009;
// The same number as kChooseImageButton, which works because this edit is in CInteractionalUI and
// that button in CTextureAddUI.
constexpr int kGuideEdit = 1010;
constexpr int kTestBoxButton = 1037;
constexpr int kChooseImageButton = 1010;
constexpr int kFirstPreview = 1011;
constexpr int kSecondPreview = 1012;
// The id edit of the add, modify and search dialogs; the delete dialog has its own, kDeleteIdEdit.
constexpr int kIdEdit = 1015;
constexpr int kNameEdit = 1036;
constexpr int kSelectRectButton = 1030;
constexpr int kDeleteIdEdit = 1033;
// Opens the search dialog from the delete and modify dialogs; within the search dialog it is the
// button beside the id edit.
constexpr int kFindButton = 1017;
constexpr int kDeletePreview = 1032;
// Closes the modify and search dialogs with IDOK.
constexpr int kConfirmButton = 1027;
constexpr int kQuitButton = 1028;

// Places a static text (no id) at a rectangle of dialog units.
void placeTextureLabel(platform::ui::Dialog& dialog, const wchar_t* text, const Rect& units) {
    dialog.placeControl(new QLabel(QString::fromWCharArray(text)), 0, dialog.mapDialogRect(units));
}

// Since the rectangle starts at 0, 0, its right and bottom edges after mapping are the width and
// height in pixels. The size is fixed, as the controls have fixed places and would not follow a
// resize.
void setTextureDialogSize(platform::ui::Dialog& dialog, int width, int height) {
    const Rect pixels = dialog.mapDialogRect(Rect{0, 0, width, height});
    dialog.setFixedSize(pixels.right, pixels.bottom);
}

// A 32-bit integer shown in (or read from) an edit; a text that is no number reads as 0.
void exchangeTextureInt(platform::ui::Dialog& dialog, bool save, int id, int32_t& value) {
    if (!save) {
        dialog.setItemText(id, QString::number(value));
        return;
    }
    // Kept in a named string because from_chars reads through pointers into it.
    const std::string text = dialog.itemText(id).trimmed().toStdString();
    int32_t read = 0;
    // Parsing stops at the first character that does not fit, so "12abc" gives 12. On failure
    // from_chars leaves the variable alone, so an empty text, "+5" and the too large "3000000000"
    // all give 0.
    std::from_chars(text.data(), text.data() + text.size(), read);
    value = read;
}

// Accepts both kinds of slash, so a path typed in the Windows manner does not get a second
// separator.
bool endsWithSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'/' || path.back() == L'\\');
}

}  // namespace

// Returns the chosen folder with a separator at its end, so that file names can be added directly:
// "/data/tex" becomes "/data/tex/" and "/data/tex/" stays as it is. An empty result means that
// nothing was chosen. The starting folder is remembered before the chooser opens, and so also when
// the user cancels.
std::wstring chooseTextureFolder(const std::wstring& title, const std::wstring& start) {
    skinpanel::chooserStartFolder() = start;
    platform::FileDialogRequest request;
    request.pickFolder = true;
    request.title = title;
    request.folder = start;
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen || chosen->empty()) return std::wstring();
    return endsWithSeparator(*chosen) ? *chosen : *chosen + L'/';
}

// Positions are in dialog units, which mapDialogRect turns into pixels. A rectangle names its
// edges and not its size: 62, 8, 230, 20 is 168 units wide and 12 high. The edits stay empty until
// onInitDialog fills them.
CInteractionalUI::CInteractionalUI(HvTextureLibrary* library, QWidget* parent)
    : platform::ui::Dialog(parent, IDD), m_pLibrary(library) {
    setObjectName(QStringLiteral("CInteractionalUI"));
    setWindowTitle(QStringLiteral("系统纹理库"));
    setTextureDialogSize(*this, 300, 150);
    placeTextureLabel(*this, L"纹理库目录：", Rect{7, 10, 60, 20});
    addControl<QLineEdit>(kFolderEdit, mapDialogRect(Rect{62, 8, 230, 20}));
    addButton(kChooseFolderButton, QStringLiteral("选择目录"), mapDialogRect(Rect{235, 7, 293, 21}));
    placeTextureLabel(*this, L"引导文件：", Rect{7, 28, 60, 38});
    addControl<QLineEdit>(kGuideEdit, mapDialogRect(Rect{62, 26, 230, 38}));
    placeTextureLabel(*this, L"纹理库功能", Rect{7, 46, 150, 56});
    addButton(kAddButton, QStringLiteral("增加"), mapDialogRect(Rect{7, 58, 57, 72}));
    addButton(kDeleteButton, QStringLiteral("删除"), mapDialogRect(Rect{62, 58, 112, 72}));
    addButton(kModifyButton, QStringLiteral("修改"), mapDialogRect(Rect{117, 58, 167, 72}));
    addButton(kSearchButton, QStringLiteral("查询"), mapDialogRect(Rect{172, 58, 222, 72}));
    placeTextureLabel(*this, L"测试", Rect{7, 80, 150, 90});
    addButton(kTestBoxButton, QStringLiteral("四方盒贴图"), mapDialogRect(Rect{7, 92, 77, 106}));
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect(Rect{180, 125, 230, 139}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect(Rect{240, 125, 290, 139}));
}

// Copies the library's folder into the dialog's own buffer, which chooseFolder later uses as its
// starting point. Without a library the buttons that need one are disabled, while the test box
// button stays usable because it works on the drawing.
bool CInteractionalUI::onInitDialog() {
    if (!m_pLibrary) {
        // Nothing to show or change without a library.
        for (int id : {kChooseFolderButton, kAddButton, kDeleteButton, kModifyButton, kSearchButton})
            enableItem(id, false);
        return platform::ui::Dialog::onInitDialog();
    }
    // The bound of 260 characters is the same one chooseFolder uses for this buffer.
    ktCopyBounded(m_szFolder, 260, m_pLibrary->m_szSystemPath);
    setItemText(kGuideEdit, QString::fromWCharArray(m_pLibrary->m_szConfigFile));
    setItemText(kFolderEdit, QString::fromWCharArray(m_szFolder));
    // Hands the bounded copy back, so that the library and the edit hold the same text.
    m_pLibrary->SetSystemPath(m_szFolder);
    return platform::ui::Dialog::onInitDialog();
}

// The library gets the new folder at once, without waiting for the OK button. A cancelled chooser
// leaves buffer, edit and library as they were.
void CInteractionalUI::chooseFolder() {
    const std::wstring chosen = chooseTextureFolder(L"选择纹理库位置：", m_szFolder);
    if (chosen.empty() || !m_pLibrary) return;
    ktCopyBounded(m_szFolder, 260, chosen.c_str());
    setItemText(kFolderEdit, QString::fromWCharArray(m_szFolder));
    m_pLibrary->SetSystemPath(m_szFolder);
}

// Each child dialog is a local object that lives until its doModal returns. True means the command
// was dealt with here; all other ids, OK and Cancel among them, go on to the base class.
bool CInteractionalUI::onCommand(int id, int notifyCode) {
    switch (id) {
    case kChooseFolderButton:
        chooseFolder();
        return true;
    // The braces give the dialog its own scope; without them the later case labels would jump past
    // its construction, which C++ does not allow.
    case kAddButton: {
        CTextureAddUI dialog(m_pLibrary, this);
        dialog.doModal();
        return true;
    }
    case kDeleteButton: {
        CTextureDeleteUI dialog(m_pLibrary, this);
        dialog.doModal();
        return true;
    }
    case kModifyButton: {
        CTextureModifyUI dialog(this);
        dialog.doModal();
        return true;
    }
    case kSearchButton: {
        CTextureSearchUI dialog(m_pLibrary, this);
        dialog.doModal();
        return true;
    }
    case kTestBoxButton:
        // Calls the command's function directly, so the box goes into the working database just as
        // when the command is entered.
        skinpanel::test_texlib_box();
        return true;
    default:
        return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

// Both previews are kept as members because later steps load images into them, and the first also
// serves for selecting with the mouse and for measuring the image.
CTextureAddUI::CTextureAddUI(HvTextureLibrary* library, QWidget* parent)
    : platform::ui::Dialog(parent, IDD), m_pLibrary(library) {
    setObjectName(QStringLiteral("CTextureAddUI"));
    setWindowTitle(QStringLiteral("添加纹理"));
    setTextureDialogSize(*this, 320, 200);
    m_pFirstPreview = addControl<CRkPhotoCtr>(kFirstPreview, mapDialogRect(Rect{7, 7, 157, 127}));
    m_pSecondPreview = addControl<CRkPhotoCtr>(kSecondPreview, mapDialogRect(Rect{165, 7, 313, 127}));
    placeTextureLabel(*this, L"预览纹理", Rect{165, 130, 230, 140});
    addButton(kChooseImageButton, QStringLiteral("选择图片文件"), mapDialogRect(Rect{7, 132, 87, 146}));
    addButton(kSelectRectButton, QStringLiteral("鼠标选纹理"), mapDialogRect(Rect{92, 132, 157, 146}));
    placeTextureLabel(*this, L"纹理名称", Rect{7, 154, 47, 164});
    addControl<QLineEdit>(kNameEdit, mapDialogRect(Rect{50, 152, 157, 164}));
    placeTextureLabel(*this, L"ID", Rect{165, 154, 180, 164});
    addControl<QLineEdit>(kIdEdit, mapDialogRect(Rect{182, 152, 240, 164}));
    addButton(platform::IDOK, QStringLiteral("添加纹理(v1.0不支持)"), mapDialogRect(Rect{150, 178, 250, 192}), true);
    addButton(platform::IDCANCEL, QStringLiteral("退出"), mapDialogRect(Rect{260, 178, 313, 192}));
}

// The texture belongs to the dialog until the library has accepted it. If the dialog is left by
// any other way it is deleted here; after an accepted add it must not be, as the library then
// holds it.
CTextureAddUI::~CTextureAddUI() {
    if (!m_bAdded) delete m_pTexture;
}

// Makes the texture that the dialog fills step by step: path and corners when an image is chosen,
// the name on OK. Without a library none is made, and the null pointer tells the later steps to do
// nothing.
bool CTextureAddUI::onInitDialog() {
    if (!m_pLibrary) {
        for (int id : {platform::IDOK, kChooseImageButton, kSelectRectButton}) enableItem(id, false);
        return true;
    }
    m_pTexture = new CPrimitiveTexture(m_pLibrary->GetIdCount());
    m_nId = 0;
    return platform::ui::Dialog::onInitDialog();
}

// Serves both directions through the flag: true reads the edit into m_nId, false writes m_nId to
// the edit.
bool CTextureAddUI::doDataExchange(bool saveAndValidate) {
    exchangeTextureInt(*this, saveAndValidate, kIdEdit, m_nId);
    return true;
}

// Takes a new image into both previews and into the texture. The library needs no test of its own
// here, because the texture exists only when there is a library.
void CTextureAddUI::chooseImageFile() {
    platform::FileDialogRequest request;
    request.title = L"打开";
    request.filter = L"Files(*.*)|*.*||";
    const std::optional<std::wstring> path = platform::askFileName(request);
    if (path && m_pTexture) {
        for (CRkPhotoCtr* preview : {m_pFirstPreview, m_pSecondPreview}) preview->LoadImage(*path, CRkPhotoCtr::kFit);
        m_pTexture->SetImagePath(path->c_str());
        // Asked for after loading, since the size comes from the image the preview holds. A 640 by
        // 480 picture gives the corners 640, 480; a file that gives no image gives 0, 0.
        const QImage* image = m_pFirstPreview->image();
        m_pTexture->SetImageCorners(image ? image->width() : 0, image ? image->height() : 0);
        // Proposes the number after the current count: with a count of 9 the edit shows 10.
        m_nId = m_pLibrary->GetIdCount() + 1;
    }
    // Also runs after a cancelled chooser and then shows the unchanged m_nId again, replacing
    // anything typed there.
    updateData(false);
}

// The name is read only now, so the last text typed counts. The texture is closed, and the flag
// set, only when Add accepts it; otherwise the destructor deletes it.
void CTextureAddUI::onOK() {
    if (m_pLibrary && m_pTexture) {
        m_pTexture->SetName(itemText(kNameEdit).toStdWString().c_str());
        if (m_pLibrary->Add(m_pTexture)) {
            m_pTexture->close();
            m_bAdded = true;
        }
    }
    endDialog(platform::IDOK);
}

// The old markers are cleared and the picture redrawn before selecting is switched on, so a new
// selection starts on a clean image.
bool CTextureAddUI::onCommand(int id, int notifyCode) {
    if (id == kChooseImageButton) {
        chooseImageFile();
        return true;
    }
    if (id == kSelectRectButton) {
        m_pFirstPreview->markers().clear();
        m_pFirstPreview->Redraw();
        m_pFirstPreview->setSelecting(true);
        return true;
    }
    return platform::ui::Dialog::onCommand(id, notifyCode);
}

// The preview is kept as a member because both the start of the dialog and the find button load an
// image into it.
CTextureDeleteUI::CTextureDeleteUI(HvTextureLibrary* library, QWidget* parent)
    : platform::ui::Dialog(parent, IDD), m_pLibrary(library) {
    setObjectName(QStringLiteral("CTextureDeleteUI"));
    setWindowTitle(QStringLiteral("纹理库删除"));
    setTextureDialogSize(*this, 240, 190);
    placeTextureLabel(*this, L"ID", Rect{7, 9, 20, 19});
    addControl<QLineEdit>(kDeleteIdEdit, mapDialogRect(Rect{25, 7, 120, 19}));
    addButton(kFindButton, QStringLiteral("查找"), mapDialogRect(Rect{125, 6, 175, 20}));
    placeTextureLabel(*this, L"纹理预览", Rect{7, 26, 60, 36});
    m_pPreview = addControl<CRkPhotoCtr>(kDeletePreview, mapDialogRect(Rect{7, 38, 233, 160}));
    addButton(platform::IDOK, QStringLiteral("删除"), mapDialogRect(Rect{120, 168, 170, 182}), true);
    addButton(platform::IDCANCEL, QStringLiteral("退出"), mapDialogRect(Rect{180, 168, 230, 182}));
}

// The image is loaded before the base class does its part, from the path and mode held in the
// members.
bool CTextureDeleteUI::onInitDialog() {
    m_pPreview->LoadImage(m_ImagePath, m_nMode);
    return platform::ui::Dialog::onInitDialog();
}

// Passes the id between the edit and m_nId, in the same two directions as in the add dialog.
bool CTextureDeleteUI::doDataExchange(bool saveAndValidate) {
    exchangeTextureInt(*this, saveAndValidate, kDeleteIdEdit, m_nId);
    return true;
}

// Handles the find button alone, so OK and Cancel reach the base class. The preview is loaded
// again only when the search was confirmed; the edit is rewritten from m_nId in either case.
bool CTextureDeleteUI::onCommand(int id, int notifyCode) {
    if (id != kFindButton) return platform::ui::Dialog::onCommand(id, notifyCode);
    CTextureSearchUI search(m_pLibrary, this);
    if (search.doModal() == platform::IDOK) m_pPreview->LoadImage(m_ImagePath, m_nMode);
    updateData(false);
    return true;
}

// Takes no library, unlike the other dialogs. The plain numbers used as ids below hold for this
// dialog only: 1016 is an edit here and a button in the search dialog, and 1021 is a button here
// and the list there.
CTextureModifyUI::CTextureModifyUI(QWidget* parent) : platform::ui::Dialog(parent, IDD) {
    setObjectName(QStringLiteral("CTextureModifyUI"));
    setWindowTitle(QStringLiteral("纹理库修改"));
    setTextureDialogSize(*this, 320, 200);
    placeTextureLabel(*this, L"ID", Rect{7, 9, 20, 19});
    addControl<QLineEdit>(kIdEdit, mapDialogRect(Rect{25, 7, 120, 19}));
    addButton(kFindButton, QStringLiteral("查找"), mapDialogRect(Rect{125, 6, 175, 20}));
    placeTextureLabel(*this, L"纹理预览", Rect{7, 26, 60, 36});
    addControl<CRkPhotoCtr>(1035, mapDialogRect(Rect{7, 38, 157, 140}));
    placeTextureLabel(*this, L"加载图片", Rect{165, 26, 220, 36});
    addControl<CRkPhotoCtr>(1034, mapDialogRect(Rect{165, 38, 313, 140}));
    placeTextureLabel(*this, L"加载图片", Rect{7, 146, 47, 156});
    addControl<QLineEdit>(1016, mapDialogRect(Rect{50, 144, 200, 156}));
    addButton(1018, QStringLiteral("选择图片"), mapDialogRect(Rect{205, 143, 255, 157}));
    addButton(1019, QStringLiteral("鼠标选纹理"), mapDialogRect(Rect{260, 143, 313, 157}));
    placeTextureLabel(*this, L"纹理名称", Rect{7, 164, 47, 174});
    addControl<QLineEdit>(1020, mapDialogRect(Rect{50, 162, 200, 174}));
    addButton(1021, QStringLiteral("修改"), mapDialogRect(Rect{205, 161, 255, 175}));
    addButton(kConfirmButton, QStringLiteral("确认修改"), mapDialogRect(Rect{150, 180, 220, 194}));
    addButton(kQuitButton, QStringLiteral("退出"), mapDialogRect(Rect{230, 180, 313, 194}));
}

// The confirm button has an id of its own and not IDOK, so it has to end the dialog itself.
bool CTextureModifyUI::onCommand(int id, int notifyCode) {
    if (id == kFindButton) {
        // The search gets a null library because this dialog has none to pass on.
        CTextureSearchUI search(nullptr, this);
        search.doModal();
        return true;
    }
    if (id == kConfirmButton) {
        endDialog(platform::IDOK);
        return true;
    }
    return platform::ui::Dialog::onCommand(id, notifyCode);
}

// Lays out two ways to search, by name and by id, above a list with a scroll bar beside it. The
// list ends at 300 and the bar starts at 302, so the two do not overlap.
CTextureSearchUI::CTextureSearchUI(HvTextureLibrary* library, QWidget* parent)
    : platform::ui::Dialog(parent, IDD), m_pLibrary(library) {
    setObjectName(QStringLiteral("CTextureSearchUI"));
    setWindowTitle(QStringLiteral("纹理库查询"));
    setTextureDialogSize(*this, 320, 200);
    placeTextureLabel(*this, L"纹理名称", Rect{7, 9, 47, 19});
    addControl<QLineEdit>(1014, mapDialogRect(Rect{50, 7, 150, 19}));
    addButton(1016, QStringLiteral("查询"), mapDialogRect(Rect{155, 6, 200, 20}));
    placeTextureLabel(*this, L"ID", Rect{7, 27, 20, 37});
    addControl<QLineEdit>(kIdEdit, mapDialogRect(Rect{50, 25, 150, 37}));
    addButton(kFindButton, QStringLiteral("查询"), mapDialogRect(Rect{155, 24, 200, 38}));
    placeTextureLabel(*this, L"纹理预览", Rect{7, 44, 60, 54});
    addControl<QListWidget>(1021, mapDialogRect(Rect{7, 56, 300, 170}));
    // The orientation is handed on to the scroll bar's constructor, as a QScrollBar is not
    // vertical by itself when that is what the layout needs to state.
    addControl<QScrollBar>(1025, mapDialogRect(Rect{302, 56, 313, 170}), Qt::Vertical);
    addButton(kConfirmButton, QStringLiteral("确认返回"), mapDialogRect(Rect{150, 178, 220, 192}));
    addButton(kQuitButton, QStringLiteral("退出"), mapDialogRect(Rect{230, 178, 313, 192}));
}

// The two ways out differ in their result, and callers rely on it: the delete dialog reloads its
// preview after IDOK and leaves it alone after IDCANCEL. Neither button uses a standard id, so
// both are translated here.
bool CTextureSearchUI::onCommand(int id, int notifyCode) {
    if (id == kConfirmButton) {
        endDialog(platform::IDOK);
        return true;
    }
    if (id == kQuitButton) {
        endDialog(platform::IDCANCEL);
        return true;
    }
    return platform::ui::Dialog::onCommand(id, notifyCode);
}
