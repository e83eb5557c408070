/*
 * Empties the function rights of administrator rows by fetching the matching rights and saving
 * each one back with zero values, either for one manager id or for all rows of a user.
 */
#include "collab/admin/ManagerRights.h"

#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/SqlText.h"

namespace teamadmin {

int ClearManagerRights(int32_t managerId) {
    int32_t count = 0;
    const auto rights = userrequest::GetRights(count, "RoleType = 2 AND RoleID = " +
                                                          userservice::SqlQuote(std::to_string(managerId)));
    int result = 1;
    for (int32_t i = 0; rights && i < count; ++i) {
        // Works on a copy of the whole row, so the save carries its other fields unchanged.
        RightInfo right = rights[i];
        right.RightValue = 0;
        right.RightValueEx = 0;
        // A failed save is remembered but does not stop the loop, so the remaining rights are
        // still emptied.
        if (userrequest::SaveRight(right) != 1) result = 0;
    }
    return result;
}

int ClearUserManagerRights(const std::string& userId) {
    int32_t count = 0;
    const auto managers = userrequest::GetManagers(count, "CoManager.SU_UserID = " + userservice::SqlQuote(userId));
    int result = 1;
    for (int32_t i = 0; managers && i < count; ++i) {
        if (ClearManagerRights(managers[i].ManagerID) != 1) result = 0;
    }
    return result;
}

}  // namespace teamadmin
