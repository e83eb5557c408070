/*
 * Builds popup menus from fixed command ids and Chinese labels: one for an item of the class pane,
 * one for the pane itself and one for geology. The first two share the builders of their view and
 * look submenus, so a command has the same id in both. The geology menu is made from a table and
 * numbers its commands by position.
 */
#include "viewer/common/ClassContextMenus.h"

#include <vector>

namespace {

// Makes a new menu on each call, so the two menus that show it do not share one object.
std::shared_ptr<platform::ui::PopupMenu> viewsSubmenu() {
    auto menu = std::make_shared<platform::ui::PopupMenu>();
    menu->appendItem(32803, L"俯视");
    menu->appendItem(32813, L"仰视");
    menu->appendItem(32801, L"左视");
    menu->appendItem(32814, L"右视");
    menu->appendItem(32815, L"前视");
    menu->appendItem(32816, L"后视");
    menu->appendSeparator();
    menu->appendItem(32817, L"西南等轴测");
    menu->appendItem(32818, L"东南等轴测");
    menu->appendItem(32819, L"东北等轴测");
    menu->appendItem(32820, L"西北等轴测");
    return menu;
}

std::shared_ptr<platform::ui::PopupMenu> lookSubmenu() {
    auto menu = std::make_shared<platform::ui::PopupMenu>();
    menu->appendItem(32837, L"漫游");
    menu->appendItem(32833, L"环视");
    menu->appendItem(32823, L"缩放");
    menu->appendItem(32824, L"缩放框");
    menu->appendItem(32822, L"平移");
    menu->appendItem(32828, L"动态观察");
    return menu;
}

}  // namespace

std::unique_ptr<platform::ui::PopupMenu> MakeClassItemMenu() {
    auto menu = std::make_unique<platform::ui::PopupMenu>();
    menu->appendItem(32790, L"居中显示");
    menu->appendItem(32794, L"隐藏");
    menu->appendItem(32962, L"隐藏未选定对象");
    menu->appendSeparator();
    menu->appendItem(40170, L"属性");
    menu->appendSeparator();
    menu->appendSubmenu(L"视图", viewsSubmenu());
    menu->appendSubmenu(L"查看", lookSubmenu());
    menu->appendSeparator();
    menu->appendItem(33160, L"置顶");
    menu->appendItem(33158, L"上移");
    menu->appendItem(33159, L"下移");
    menu->appendItem(33161, L"置底");
    return menu;
}

std::unique_ptr<platform::ui::PopupMenu> MakeClassPaneMenu() {
    auto menu = std::make_unique<platform::ui::PopupMenu>();
    menu->appendSubmenu(L"视图", viewsSubmenu());
    menu->appendSubmenu(L"查看", lookSubmenu());
    return menu;
}

std::unique_ptr<platform::ui::PopupMenu> MakeGeologyMenu() {
    // A group without items becomes a plain command under its title instead of a submenu.
    struct Group {
        const wchar_t* title;
        std::vector<const wchar_t*> items;
    };
    static const Group groups[] = {
        {L"地质展示", {L"钻孔三维图", L"地下水位面", L"地层面", L"地质体", L"层理线"}},
        {L"地表展示", {L"地表面", L"矢量图", L"卫星影像", L"倾斜摄影成果模型"}},
        {L"剖切", {}},
        {L"挖洞挖坑", {}},
        {L"剖切专题成果输出", {}},
    };
    auto menu = std::make_unique<platform::ui::PopupMenu>();
    // Ids run on in table order and submenu titles take none: 33053 to 33057 for the first group,
    // 33058 to 33061 for the second, then 33062 to 33064 for the three plain commands. An entry
    // inserted in the middle shifts the ids after it.
    int id = 33053;
    for (const Group& group : groups) {
        if (group.items.empty()) {
            menu->appendItem(id++, group.title);
            continue;
        }
        auto submenu = std::make_shared<platform::ui::PopupMenu>();
        for (const wchar_t* item : group.items) submenu->appendItem(id++, item);
        menu->appendSubmenu(group.title, submenu);
    }
    // Has a fixed id outside the count; the table may grow to 48 commands before it reaches 33101.
    menu->appendItem(33101, L"设置");
    return menu;
}

