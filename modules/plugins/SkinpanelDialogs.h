#pragma once

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

class CPrimitiveTexture;
class CRkPhotoCtr;
class HvTextureLibrary;

// Asks for a folder with the title, starting at `start` (kept as the
// module's chooser start folder); the chosen folder with a trailing
// separator, or an empty text when cancelled.
std::wstring chooseTextureFolder(const std::wstring& title, const std::wstring& start);

// Dialog 103 "系统纹理库": shows the library's folder (1005) and guide file
// (1010), chooses another folder (1004), opens the add, delete, modify and
// search dialogs (1006-1009) and makes the textured test box (1037).
// Without a library the texts stay empty and the library buttons disabled.
class CInteractionalUI : public platform::ui::Dialog {
public:
    static constexpr int IDD = 103;
    explicit CInteractionalUI(HvTextureLibrary* library, QWidget* parent = nullptr);

    const wchar_t* folder() const { return m_szFolder; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;

private:
    void chooseFolder();

    wchar_t m_szFolder[260] = {};
    HvTextureLibrary* m_pLibrary = nullptr;
};

// Dialog 104 "添加纹理": makes a new texture numbered GetIdCount() from a
// chosen image file (1010), shows it in two previews (1011, 1012), starts a
// rectangle selection in the first (1030) and adds it to the library (IDOK).
class CTextureAddUI : public platform::ui::Dialog {
public:
    static constexpr int IDD = 104;
    explicit CTextureAddUI(HvTextureLibrary* library, QWidget* parent = nullptr);
    // Deletes a new texture that the library did not take.
    ~CTextureAddUI() override;

    CPrimitiveTexture* newTexture() const { return m_pTexture; }
    bool isAdded() const { return m_bAdded; }
    int32_t shownId() const { return m_nId; }
    CRkPhotoCtr* preview(int index) const { return index == 0 ? m_pFirstPreview : m_pSecondPreview; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
    void onOK() override;
    bool doDataExchange(bool saveAndValidate) override;

private:
    void chooseImageFile();

    HvTextureLibrary* m_pLibrary = nullptr;
    CPrimitiveTexture* m_pTexture = nullptr;
    bool m_bAdded = false;
    int32_t m_nId = 0;
    CRkPhotoCtr* m_pFirstPreview = nullptr;
    CRkPhotoCtr* m_pSecondPreview = nullptr;
};

// Dialog 105 "纹理库删除": a preview (1032) of the image path, a search
// (1017); its IDOK closes without removing anything.
class CTextureDeleteUI : public platform::ui::Dialog {
public:
    static constexpr int IDD = 105;
    explicit CTextureDeleteUI(HvTextureLibrary* library, QWidget* parent = nullptr);

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
    bool doDataExchange(bool saveAndValidate) override;

private:
    int32_t m_nId = 0;
    HvTextureLibrary* m_pLibrary = nullptr;
    std::wstring m_ImagePath;
    CRkPhotoCtr* m_pPreview = nullptr;
    int m_nMode = 1;
};

// Dialog 107 "纹理库修改": two previews (1034, 1035), a search (1017) and
// "确认修改" (1027) that closes with IDOK.
class CTextureModifyUI : public platform::ui::Dialog {
public:
    static constexpr int IDD = 107;
    explicit CTextureModifyUI(QWidget* parent = nullptr);

protected:
    bool onCommand(int id, int notifyCode) override;
};

// Dialog 106 "纹理库查询": 1027 closes with IDOK, 1028 cancels; its result
// list stays empty.
class CTextureSearchUI : public platform::ui::Dialog {
public:
    static constexpr int IDD = 106;
    explicit CTextureSearchUI(HvTextureLibrary* library, QWidget* parent = nullptr);

protected:
    bool onCommand(int id, int notifyCode) override;

private:
    HvTextureLibrary* m_pLibrary = nullptr;
};
