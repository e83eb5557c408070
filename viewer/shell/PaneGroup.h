#pragma once

#include <cstdint>
#include <vector>

class CFieldscopeBaseCtrl;
class QWidget;

// The main frame's panes as a group that follows one mode: 1 for normal
// work, 0x800 for roaming. Each pane takes part in the modes of its mask;
// switching the mode deactivates (and hides) the active panes outside it and
// activates (and shows) the panes inside it. The group neither owns the
// panes nor their windows. User-interface thread only.
class PaneGroup {
public:
    // The modes in use.
    static constexpr uint32_t kModeNormal = 1;
    static constexpr uint32_t kModeRoam = 0x800;

    // Adds a pane: its interface, the window that shows it (its dock; may
    // be null) and the modes it takes part in.
    void Add(CFieldscopeBaseCtrl* client, QWidget* window, uint32_t modeMask);
    // Empties the group and sets its mode back to 0.
    void Clear();

    // Puts the group into `mode`: 0 when it is the current mode already
    // (nothing happens), else 1. Panes outside the mode that are active get
    // the mode operation (0, 0, mode); then the panes of the mode, last
    // added first, get (1, 1, mode), and then, again last first, the resize
    // (100, 100). A deactivated pane's window is hidden; an activated one's
    // is shown again when the group hid it (a window the user closed stays
    // closed).
    int SetMode(uint32_t mode);
    // The current mode; 0 until the first SetMode.
    uint32_t Mode() const { return m_mode; }
    // The panes of the current mode, in the order added.
    const std::vector<CFieldscopeBaseCtrl*>& ActiveClients() const { return m_active; }

private:
    struct Member {
        CFieldscopeBaseCtrl* client;
        QWidget* window;
        uint32_t modeMask;
        // The window was shown when the group deactivated the pane.
        bool hiddenByGroup = false;
    };
    void ApplyLinkMode(Member& member, int32_t active, uint32_t mode);

    std::vector<Member> m_members;
    std::vector<CFieldscopeBaseCtrl*> m_active;
    uint32_t m_mode = 0;
};
