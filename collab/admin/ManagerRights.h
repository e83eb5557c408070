#pragma once

#include <cstdint>
#include <string>

// The function rights of administrator rows (role type 2, role id the
// manager id) outlive the rows in the user service, and a later
// administrator can be given the same manager id. These empty them first.
namespace teamadmin {

// Sets the value and the extended value of every right of the manager id to
// 0. 1 when every right was stored (or there was none), else 0.
int ClearManagerRights(int32_t managerId);

// The same for every administrator row of the user.
int ClearUserManagerRights(const std::string& userId);

}  // namespace teamadmin
