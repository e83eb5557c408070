/*
 * Switches a set of panes between modes by comparing each pane's mask with the mode. SetMode
 * deactivates panes outside the mode while it walks the members, then activates and lays out the
 * matching ones in two backward passes.
 */
#include "viewer/shell/PaneGroup.h"

#include "viewer/panes/CFieldscopeBaseCtrl.h"

#include <QWidget>

void PaneGroup::Add(CFieldscopeBaseCtrl* client, QWidget* window, uint32_t modeMask) {
    if (client) m_members.push_back({client, window, modeMask});
}

void PaneGroup::Clear() {
    m_members.clear();
    m_active.clear();
    m_mode = 0;
}

void PaneGroup::ApplyLinkMode(Member& member, int32_t active, uint32_t mode) {
    member.client->SetLinkMode(active, active, int32_t(mode));
    // A pane's window goes while the pane is inactive and comes back when it
    // is activated again; a window the user had closed stays closed.
    if (!member.window) return;
    if (active == 0) {
        // Remembers whether the window was showing. Deactivating a pane twice would find it hidden
        // already and lose that, so SetMode skips clients whose m_linkMode is 0.
        member.hiddenByGroup = !member.window->isHidden();
        member.window->setVisible(false);
    } else if (member.hiddenByGroup) {
        member.hiddenByGroup = false;
        member.window->setVisible(true);
    }
}

int PaneGroup::SetMode(uint32_t mode) {
    if (mode == m_mode) return 0;
    m_active.clear();
    m_mode = mode;
    // These point into m_members, so no pane may be added or cleared until the passes below are
    // done.
    std::vector<Member*> activated;
    for (Member& member : m_members) {
        if (member.modeMask & mode) {
            m_active.push_back(member.client);
            activated.push_back(&member);
        } else if (member.client->m_linkMode != 0) {
            ApplyLinkMode(member, 0, mode);
        }
    }
    for (auto it = activated.rbegin(); it != activated.rend(); ++it) ApplyLinkMode(**it, 1, mode);
    for (auto it = activated.rbegin(); it != activated.rend(); ++it) (*it)->client->LayoutLinked(100, 100);
    return 1;
}
