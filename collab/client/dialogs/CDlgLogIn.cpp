/*
 * Shows the login dialog and turns what the user enters into login settings and a stored login
 * record. onInitDialog reads the server list, loads the record or falls back to ini defaults, and
 * lays the controls out before the scaler adjusts them. From then on doDataExchange moves values
 * between the controls and the members, so handlers save the controls first, change members next
 * and write them back last. The server combo box stands outside that exchange and is read and set
 * by hand. One flag tells whether the password member holds typed text or an MD5 digest, and onOK
 * relies on it when it stores the record.
 */
#include "collab/client/dialogs/CDlgLogIn.h"

#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/common/CMD5.h"
#include "collab/common/LoginParamRecord.h"

#include "platform/draw/QtText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

using platform::draw::gbkFromQString;
using platform::draw::qStringFromGbk;

constexpr char kLoginIni[] = "RkLogIn.ini";
// Longest ini value kept, in GBK bytes; both ini readers cut to it.
constexpr std::size_t kIniValueLimit = 1023;
// The client width the dialog is laid out for.
constexpr double kLoginClientWidth = 330.0;

QString Gbk(const char* text) { return qStringFromGbk(text); }

// One caption of the dialog: its GBK text and its rectangle in dialog units, which TemplateRect
// converts.
struct LabelSpec {
    int id;
    const char* text;
    int x, y, cx, cy;
};

}  // namespace

// With these base units the 220-unit width becomes 220 × 6 ÷ 4 = 330 pixels, the same number as
// kLoginClientWidth. Change the two together, or the scaler will resize a dialog that already
// fits.
CDlgLogIn::CDlgLogIn(QWidget* pParent) : Dialog(pParent, kTemplateId) {
    setObjectName("CDlgLogIn");
    // SimSun 9 points: 6 x 12 pixels per four and eight dialog units.
    platform::ui::applyTemplateFrame(*this, Gbk("Tarnel协同用户登录"), platform::ui::kModalFrameStyle, {220, 179},
                                     {6, 12});
    CreateControls();
}

// Makes the controls of both the large and the small layout at once; ApplyLayout later decides
// which are visible. The server combo box is not made here because it depends on the server list,
// which onInitDialog reads.
void CDlgLogIn::CreateControls() {
    auto* banner = addControl<QLabel>(-1, TemplateRect(*this, 0, 0, 220, 69));
    banner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    banner->setText(Gbk("Tarnel协同"));
    banner->setAlignment(Qt::AlignCenter);

    QPalette blue;
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    blue.setColor(QPalette::ButtonText, QColor(0, 0, 255));
    // The ids matter for 7021 and 7022: ApplyLayout shows these two in the large layout only,
    // together with the fields beside them.
    const LabelSpec labels[] = {
        {7023, "用户名称：", 30, 62, 50, 10},
        {7024, "登录密码：", 30, 80, 50, 10},
        {7021, "服务器名：", 30, 99, 50, 10},
        {7022, "登录端口：", 30, 119, 50, 11},
    };
    for (const LabelSpec& spec : labels) {
        auto* label = addControl<QLabel>(spec.id, TemplateRect(*this, spec.x, spec.y, spec.cx, spec.cy), Gbk(spec.text));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setPalette(blue);
    }
    auto* user = addControl<QLineEdit>(kUserNameEdit, TemplateRect(*this, 86, 60, 92, 12));
    auto* password = addControl<QLineEdit>(kPasswordEdit, TemplateRect(*this, 86, 78, 92, 12));
    password->setEchoMode(QLineEdit::Password);
    addControl<QLineEdit>(kServerEdit, TemplateRect(*this, 86, 98, 92, 12));
    auto* port = addControl<QLineEdit>(kPortEdit, TemplateRect(*this, 86, 117, 92, 12));
    // The port box is the validator's parent and deletes it.
    port->setValidator(new QIntValidator(0, 2147483647, port));

    addControl<QCheckBox>(kDomainCheck, TemplateRect(*this, 38, 136, 49, 12), Gbk("域用户"));
    addControl<QCheckBox>(kRememberCheck, TemplateRect(*this, 87, 136, 49, 12), Gbk("记住密码"))->setPalette(blue);
    addControl<QCheckBox>(kAutoLoginCheck, TemplateRect(*this, 143, 136, 47, 12), Gbk("自动登录"))->setPalette(blue);

    addButton(kOkLarge, Gbk("确认"), TemplateRect(*this, 20, 156, 43, 15), true);
    addButton(kCancelLarge, Gbk("取消"), TemplateRect(*this, 88, 156, 43, 15));
    addButton(kFewerOptions, Gbk("选项<<"), TemplateRect(*this, 156, 156, 43, 15));
    // The small layout's buttons sit at y 97, where the large layout has its server row (y 98).
    // The two sets must therefore never be visible together.
    addButton(kOkSmall, Gbk("确认"), TemplateRect(*this, 36, 97, 43, 15));
    addButton(kCancelSmall, Gbk("取消"), TemplateRect(*this, 87, 97, 43, 15));
    addButton(kMoreOptions, Gbk("选项>>"), TemplateRect(*this, 140, 97, 43, 15));
    addButton(kRestoreDefaults, Gbk("恢复默认"), TemplateRect(*this, 118, 156, 43, 15))->hide();

    // Only the user's own typing counts: the dialog's setText does not emit textEdited.
    QObject::connect(user, &QLineEdit::textEdited, this, [this] { OnUserNameTyped(); });
    // Typed text is a plain password again, so StoreLoginRecord has to hash it.
    QObject::connect(password, &QLineEdit::textEdited, this, [this] { m_bPasswordIsDigest = false; });
}

std::filesystem::path CDlgLogIn::ModuleFolder() { return userservice::CurrentLoginState().moduleFolder; }

// Reads one value from an ini file in the module folder; an empty file name selects RkNetSvr.ini.
std::string CDlgLogIn::ReadModuleIni(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName) {
    const std::string file = fileName.empty() ? std::string("RkNetSvr.ini") : fileName;
    return platform::cutGbk(platform::iniGetString(section, key, defaultValue, ModuleFolder() / file), kIniValueLimit);
}

// Fills all five outputs whatever the result, and returns 1 only when both server and port are
// non-empty. Callers must check the result before they use the values.
int CDlgLogIn::ReadLoginDefaults(std::string& server, std::string& port, int32_t& autoLogin, int32_t& domainUser,
                                 int32_t& rememberPassword) {
    // "local" in any letter case names the file itself; a path is used as
    // written (file names here tell letter cases apart).
    const std::string iniPath = ReadModuleIni("ServerInfo", "IniPath", "", kLoginIni);
    // An empty IniPath, "local" or "LOCAL" all lead back to the module folder's own file. Any
    // other value names the file to read instead, and an IniPath inside that second file is not
    // followed.
    const bool itself = iniPath.empty() || platform::lowerAsciiGbk(iniPath) == "local";
    const std::filesystem::path file = itself ? ModuleFolder() / kLoginIni : platform::pathFromGbk(iniPath);
    const auto read = [&file](const char* key, const char* fallback) {
        return platform::cutGbk(platform::iniGetString("ServerInfo", key, fallback, file), kIniValueLimit);
    };
    server = read("IP", "");
    port = read("PORT", "");
    // Only the exact text "1" turns a flag on; "true" or "2" counts as off.
    autoLogin = read("AutoLogin", "0") == "1" ? 1 : 0;
    domainUser = read("UseAD", "0") == "1" ? 1 : 0;
    rememberPassword = read("MemPass", "0") == "1" ? 1 : 0;
    return !server.empty() && !port.empty() ? 1 : 0;
}

// Needs both the ticked box and a domain reported by the login state. m_bUseAD follows the box
// only after updateData(true), so save the controls before asking.
bool CDlgLogIn::DomainLoginActive() const {
    return m_bUseAD != 0 && userservice::CurrentLoginState().domainAvailable != 0;
}

// The order matters: the server list decides whether a combo box exists, ApplyLayout needs to know
// that, and the scaler must come last to see the final sizes.
bool CDlgLogIn::onInitDialog() {
    m_arServers.clear();
    ReadServerList(m_arServers, ModuleFolder() / kLoginIni);
    if (HasServerList()) {
        // The combo box takes the edit's exact place. Right and bottom are computed as x + width
        // and y + height because QRect's own right() and bottom() are one pixel less.
        const QRect edit = item(kServerEdit)->geometry();
        m_pServerCombo = addControl<QComboBox>(
            kServerCombo, platform::draw::Rect{edit.x(), edit.y(), edit.x() + edit.width(), edit.y() + edit.height()});
        m_pServerCombo->setEditable(true);
        // A typed name is taken as it stands: nothing completes it to a
        // listed name, and Enter confirms the dialog without adding the name
        // to the list or choosing it (which would empty the port shown).
        m_pServerCombo->setCompleter(nullptr);
        m_pServerCombo->setInsertPolicy(QComboBox::NoInsert);
        // The edit stays in existence, since doDataExchange still exchanges its text, but it is
        // hidden and takes no input.
        enableItem(kServerEdit, false);
        showItem(kServerEdit, false);
        QObject::connect(m_pServerCombo, &QComboBox::textActivated, this, [this](const QString& text) { OnServerChosen(text); });
    }

    LoginParamRecord record;
    FillRandomBytes(record, static_cast<uint32_t>(m_nLoginNo));
    if (LoadLoginRecord(record) == 1) {
        m_strServer = record.GetServer();
        m_strPort = record.GetPort();
        m_strUserName = record.GetUserName();
        m_bMemPass = 0;
        if (record.GetRememberPassword() == 1) {
            // The record keeps the digest the login sends, never the password.
            m_strPassword = record.GetPassword();
            // A record can ask to remember the password and still hold none, as StoreLoginRecord
            // writes it for a domain login. An empty value is not a digest.
            m_bPasswordIsDigest = !m_strPassword.empty();
            m_bMemPass = 1;
        }
        m_bAutoLog = record.GetAutoLogin();
        m_bUseAD = record.bDomainLogin;
    }
    // One missing value is enough: with a stored server but no port, the defaults replace both,
    // and the three check box flags too. If the defaults lack either value, nothing is taken. The
    // large layout opens in both cases so that the user can see and fill the server fields.
    if (m_strServer.empty() || m_strPort.empty()) {
        m_bExpanded = 1;
        LoginDefaults defaults;
        if (ReadDefaults(defaults)) TakeDefaults(defaults);
    }

    if (m_bSetMode) {
        setWindowTitle(Gbk("登录参数设置"));
    } else {
        for (int id : {kOkLarge, kOkSmall})
            if (!m_strOkCaption.empty()) setItemText(id, qStringFromGbk(m_strOkCaption));
        for (int id : {kCancelLarge, kCancelSmall})
            if (!m_strCancelCaption.empty()) setItemText(id, qStringFromGbk(m_strCancelCaption));
        if (!m_strTitle.empty()) setWindowTitle(qStringFromGbk(m_strTitle));
    }
    ApplyLayout();
    if (HasServerList()) {
        FillServerCombo();
    } else {
        m_strServerEntry = m_strServer;
    }
    // ApplyLayout has already written the members out, but before m_strServerEntry received the
    // server; this second pass brings it into the edit.
    updateData(false);

    // The banner was created with id -1, so it keeps its geometry and font.
    m_scaler.AddExcludedIds({-1});
    // The ratio brings the client width to 330: a width of 440 gives 0.75, and a width of 330
    // gives 1.
    m_scaler.ScaleByRatio(this, kLoginClientWidth / width(), 96.0 / (logicalDpiX() > 0 ? logicalDpiX() : 96));
    return true;
}

// Puts the current server first, then the listed ones except that same name, so it does not appear
// twice. Index 0 is thus the current server, or the first listed one when there is none.
void CDlgLogIn::FillServerCombo() {
    m_pServerCombo->clear();
    if (!m_strServer.empty()) m_pServerCombo->addItem(qStringFromGbk(m_strServer));
    for (const S_SelectServerInfo& entry : m_arServers) {
        // The length is bounded by the array because a name that fills it has no terminating zero.
        const std::string name(entry.szAddress, strnlen(entry.szAddress, sizeof entry.szAddress));
        if (name != m_strServer) m_pServerCombo->addItem(qStringFromGbk(name));
    }
    m_pServerCombo->setCurrentIndex(0);
}

// Switches between the large and small layout and locks name and password during a domain login.
// It ends by writing the members to the controls, so a caller must first save typed text with
// updateData(true) or it is lost.
void CDlgLogIn::ApplyLayout() {
    const bool large = m_bExpanded != 0;
    showItem(7021, large);
    showItem(kServerEdit, large && !HasServerList());
    if (m_pServerCombo) m_pServerCombo->setVisible(large && HasServerList());
    for (int id : {7022, kPortEdit, kRememberCheck, kAutoLoginCheck, kOkLarge, kCancelLarge, kFewerOptions})
        showItem(id, large);
    for (int id : {kOkSmall, kCancelSmall, kMoreOptions}) showItem(id, !large);
    showItem(kRestoreDefaults, false);
    const QWidget* lastButton = item(large ? kOkLarge : kOkSmall);
    // Ends the dialog 20 pixels below its last button. QRect::bottom() is the last row inside,
    // hence the + 1: a button at y 234 with height 22 has bottom 255 and gives a height of 276. It
    // reads the live geometry, so it also follows buttons the scaler has moved.
    resize(width(), lastButton->geometry().bottom() + 1 + 20);

    const bool editable = !DomainLoginActive();
    enableItem(kUserNameEdit, editable);
    enableItem(kPasswordEdit, editable);
    updateData(false);
}

// Copies every exchanged value in one direction: controls to members when saving, members to
// controls otherwise. It validates nothing and always succeeds. The password passes through
// unchanged, whether text or digest.
bool CDlgLogIn::doDataExchange(bool saveAndValidate) {
    const auto exchangeText = [this, saveAndValidate](int id, std::string& value) {
        if (saveAndValidate) {
            value = gbkFromQString(itemText(id));
        } else {
            setItemText(id, qStringFromGbk(value));
        }
    };
    const auto exchangeCheck = [this, saveAndValidate](int id, int32_t& value) {
        if (saveAndValidate) {
            value = isButtonChecked(id) == 1 ? 1 : 0;
        } else {
            checkButton(id, value ? 1 : 0);
        }
    };
    exchangeText(kServerEdit, m_strServerEntry);
    exchangeText(kUserNameEdit, m_strUserName);
    exchangeText(kPasswordEdit, m_strPassword);
    exchangeText(kPortEdit, m_strPort);
    exchangeCheck(kRememberCheck, m_bMemPass);
    exchangeCheck(kAutoLoginCheck, m_bAutoLog);
    exchangeCheck(kDomainCheck, m_bUseAD);
    return true;
}

// Handles the buttons that need their own action; other ids, kOkLarge and kCancelLarge among them,
// go to the base class.
bool CDlgLogIn::onCommand(int id, int notifyCode) {
    switch (id) {
    case kFewerOptions:
    case kMoreOptions:
        m_bExpanded = id == kMoreOptions ? 1 : 0;
        // Saves what was typed before ApplyLayout writes the members back over it.
        updateData(true);
        ApplyLayout();
        return true;
    case kOkSmall:
        onOK();
        return true;
    case kCancelSmall:
        onCancel();
        return true;
    case kDomainCheck:
        OnDomainClicked();
        return true;
    case kRestoreDefaults:
        OnRestoreDefaults();
        return true;
    default:
        return Dialog::onCommand(id, notifyCode);
    }
}

// A password kept for the earlier name must not go with a new one. The box is emptied before
// updateData(true) so that the member becomes empty too, and the flag is cleared here because
// setItemText does not emit textEdited.
void CDlgLogIn::OnUserNameTyped() {
    setItemText(kPasswordEdit, QString());
    m_bPasswordIsDigest = false;
    updateData(true);
}

void CDlgLogIn::OnDomainClicked() {
    // The box changes the user name only: the password box keeps what it
    // holds, and a remembered digest stays one until the user types.
    updateData(true);
    // Set after the save above, which would otherwise bring the old name back from the box. It is
    // set whether the box was ticked or cleared.
    m_strUserName = userservice::CurrentLoginState().windowsAccount;
    ApplyLayout();
}

// Shows the port that belongs to the chosen server: m_strPort for the current one, else that of
// the first list entry with the same name. Without a match the port box is emptied. Only the box
// changes here; m_strPort follows at the next updateData(true).
void CDlgLogIn::OnServerChosen(const QString& text) {
    const std::string chosen = gbkFromQString(text);
    std::string port;
    if (chosen == m_strServer) {
        port = m_strPort;
    } else {
        for (const S_SelectServerInfo& entry : m_arServers) {
            if (chosen == std::string(entry.szAddress, strnlen(entry.szAddress, sizeof entry.szAddress))) {
                port.assign(entry.szPort, strnlen(entry.szPort, sizeof entry.szPort));
                break;
            }
        }
    }
    setItemText(kPortEdit, qStringFromGbk(port));
}

bool CDlgLogIn::ReadDefaults(LoginDefaults& defaults) {
    return ReadLoginDefaults(defaults.server, defaults.port, defaults.autoLogin, defaults.domainUser,
                             defaults.rememberPassword) == 1;
}

// Replaces the members only, leaving user name and password alone; the caller brings the values to
// the controls.
void CDlgLogIn::TakeDefaults(const LoginDefaults& defaults) {
    m_strServer = defaults.server;
    m_strPort = defaults.port;
    m_bAutoLog = defaults.autoLogin;
    m_bUseAD = defaults.domainUser;
    m_bMemPass = defaults.rememberPassword;
}

// Changes nothing unless complete defaults exist and the user answers Yes.
void CDlgLogIn::OnRestoreDefaults() {
    LoginDefaults defaults;
    if (!ReadDefaults(defaults)) {
        platform::messageBoxGbk("抱歉，未找到系统默认设置 !", "Teamlogin", platform::MB_OK | platform::MB_ICONINFORMATION, this);
        return;
    }
    const std::string question =
        "将设置“服务器:" + defaults.server + "”和“登录端口" + defaults.port + "”为系统默认值，是否继续?";
    if (platform::messageBoxGbk(question, "Teamlogin", platform::MB_YESNO | platform::MB_ICONQUESTION, this) !=
        platform::IDYES)
        return;
    TakeDefaults(defaults);
    // updateData does not reach the combo box, so its text is set directly; the edit gets its text
    // through m_strServerEntry.
    if (m_pServerCombo) {
        m_pServerCombo->setEditText(qStringFromGbk(m_strServer));
    } else {
        m_strServerEntry = m_strServer;
    }
    updateData(false);
}

// Settles the members first, then stores them. The server needs its own step because the exchange
// fills m_strServerEntry, not m_strServer.
void CDlgLogIn::onOK() {
    updateData(true);
    m_strServer = m_pServerCombo ? gbkFromQString(m_pServerCombo->currentText()) : m_strServerEntry;
    if (DomainLoginActive()) {
        // A domain login carries the installation's marker in place of a
        // password; it is never stored.
        m_strPassword = ReadModuleIni("ServerInfo", "DomainMarker", "", kLoginIni);
        m_bPasswordIsDigest = false;
    }
    StoreLoginRecord();
    if (m_bSetMode)
        platform::messageBoxGbk("登录参数设置成功，\n重新登录生效！", "Teamlogin",
                                platform::MB_OK | platform::MB_ICONINFORMATION, this);
    updateData(false);
    endDialog(platform::IDOK);
}

// Builds a fresh record from the members, so onOK must have settled them before the call.
void CDlgLogIn::StoreLoginRecord() const {
    LoginParamRecord record;
    FillRandomBytes(record, static_cast<uint32_t>(m_nLoginNo));
    record.SetServer(m_strServer);
    record.SetPort(m_strPort);
    record.SetUserName(m_strUserName);
    record.SetRememberPassword(0);
    // Blank unless the branch below sets it, so clearing the remember box also drops a password
    // stored earlier.
    record.SetPassword("");
    if (m_bMemPass) {
        record.SetRememberPassword(1);
        // A typed password is hashed once, while a digest loaded from the record goes back as it
        // is; hashing it again would give a different value that no longer matches the password.
        // For a domain login the remember flag is stored with a blank password.
        if (!DomainLoginActive() && !m_strPassword.empty())
            record.SetPassword(m_bPasswordIsDigest ? m_strPassword : GetMD5String(m_strPassword.c_str()));
    }
    record.SetAutoLogin(m_bAutoLog);
    record.bDomainLogin = m_bUseAD;
    record.bOffline = m_bOffline;
    ::SaveLoginRecord(record);
}
