#pragma once

#include "collab/client/dialogs/CDlgLayoutScaler.h"
#include "collab/common/SelectServerInfo.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QComboBox;

// The login dialog (template 7020, "Tarnel协同用户登录", 220 x 179 dialog
// units): user name (7017) and password (7018) and, in the larger layout,
// server name (7015, or the drop-down 4662 when "RkLogIn.ini" lists
// servers), port (7016) and the choices domain user (7025), remember
// password (7019) and automatic login (7020). It fills itself from the saved
// login-parameter record of its login number, else from the defaults of
// "RkLogIn.ini" (or the file its "IniPath" names), and saves the record on
// every OK before the caller logs in. Settings mode only edits the record.
//
// The password never leaves the dialog in the clear when it need not: a
// remembered password is the digest the login sends, and the dialog says so
// (m_bPasswordIsDigest) until the user types another one; the saved record
// holds only digests. Texts are GBK.
class CDlgLogIn : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7020;
    static constexpr int kUserNameEdit = 7017;
    static constexpr int kPasswordEdit = 7018;
    static constexpr int kServerEdit = 7015;
    static constexpr int kPortEdit = 7016;
    static constexpr int kDomainCheck = 7025;
    static constexpr int kRememberCheck = 7019;
    static constexpr int kAutoLoginCheck = 7020;
    static constexpr int kServerCombo = 4662;
    static constexpr int kOkLarge = 1;
    static constexpr int kCancelLarge = 2;
    static constexpr int kFewerOptions = 3;
    static constexpr int kOkSmall = 4;
    static constexpr int kCancelSmall = 5;
    static constexpr int kMoreOptions = 6;
    static constexpr int kRestoreDefaults = 7;

    explicit CDlgLogIn(QWidget* pParent = nullptr);

    // Set by the caller before the run.
    int32_t m_nLoginNo = 0;
    int32_t m_bSetMode = 0;  // 1: settings mode
    int32_t m_bExpanded = 0; // 1: the larger layout
    // Captions from the parameter store ("LogIn" OKName, CancelName,
    // TitleName); empty ones leave the template's texts.
    std::string m_strOkCaption;
    std::string m_strCancelCaption;
    std::string m_strTitle;

    // Read by the caller after OK.
    std::string m_strServer;       // the server as finally chosen
    std::string m_strServerEntry;  // edit 7015
    std::string m_strUserName;     // edit 7017
    std::string m_strPassword;     // edit 7018; a digest while m_bPasswordIsDigest is set
    std::string m_strPort;         // edit 7016
    int32_t m_bMemPass = 1;
    int32_t m_bAutoLog = 0;
    int32_t m_bUseAD = 0;
    int32_t m_bOffline = 0;
    bool m_bPasswordIsDigest = false;

    // The defaults of "RkLogIn.ini" in the library folder, or of the file its
    // "IniPath" names ("local" in any case: itself): 1 when server and port
    // are both set, else 0. The flags are 1 exactly for the value "1".
    static int ReadLoginDefaults(std::string& server, std::string& port, int32_t& autoLogin, int32_t& domainUser,
                                 int32_t& rememberPassword);
    // A value from a settings file in the library folder ("RkNetSvr.ini" when
    // no file is named), cut to 1023 bytes.
    static std::string ReadModuleIni(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName = {});
    // The library folder the settings files are read from.
    static std::filesystem::path ModuleFolder();

    // Applies the larger or smaller layout for m_bExpanded.
    void ApplyLayout();

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, int notifyCode) override;
    bool doDataExchange(bool saveAndValidate) override;

private:
    struct LoginDefaults {
        std::string server;
        std::string port;
        int32_t autoLogin = 0;
        int32_t domainUser = 0;
        int32_t rememberPassword = 0;
    };
    static bool ReadDefaults(LoginDefaults& defaults);
    void TakeDefaults(const LoginDefaults& defaults);
    void CreateControls();
    void FillServerCombo();
    void OnServerChosen(const QString& text);
    void OnUserNameTyped();
    void OnDomainClicked();
    void OnRestoreDefaults();
    bool HasServerList() const { return !m_arServers.empty(); }
    // True when the domain login applies on this machine.
    bool DomainLoginActive() const;
    void StoreLoginRecord() const;

    std::vector<S_SelectServerInfo> m_arServers;
    QComboBox* m_pServerCombo = nullptr;
    CDlgLayoutScaler m_scaler;
};
