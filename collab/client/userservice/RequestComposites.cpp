/*
 * Combines the answers of the request wrappers into look-ups by id, walks through the department
 * tree, a password change and checks of function rights. The tree walks send requests for each
 * department they enter and carry a set of lower-cased ids that ends them on a loop. The password
 * change is checked against the shared login state and written back to it. Rights are answered
 * from one cache that holds a single user: HasFuncRight loads it, and changes to stored rights
 * show only after ReleaseRightsCache or a load for another user.
 */
#include "collab/client/userservice/RequestComposites.h"

#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/SqlText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <set>

namespace userrequest {

namespace {

using userservice::SqlQuote;

// The rights of one user, as LoadRightsCache read them.
struct RightsCache {
    std::string userId;  // lower case; empty before the first load
    std::unique_ptr<ManagerInfo[]> managers;
    int32_t managerCount = 0;
    std::unique_ptr<RightInfo[]> rights;
    int32_t rightCount = 0;
};

RightsCache& TheRightsCache() {
    static RightsCache cache;
    return cache;
}

bool IsRootDepart(const std::string& id) { return platform::equalsNoCaseGbk(id, kRootDepartId); }

// Bit `n` (counted from 1) of `value`; no bit below 1 is set.
bool IsBitSet(int32_t value, int32_t n) {
    if (n < 1) return false;
    // Bit 3 gives the mask 1 << 2 = 4, so it is set in 5 but not in 3. The modulo keeps the shift
    // below 32, where it is defined; bit 33 therefore means bit 1 again.
    return (static_cast<uint32_t>(value) & (1u << ((n - 1) % 32))) != 0;
}

// Membership through the tree below `departId`; `visited` holds the
// departments already asked, so that a loop in the relations ends.
int BelongsBelow(const std::string& departId, const std::string& userId, std::set<std::string>& visited) {
    // The set covers the whole walk, not just the way down: a department reached again through a
    // second parent has already answered no, so it is not asked twice.
    if (!visited.insert(platform::lowerAsciiGbk(departId)).second) return 0;
    if (IsUserInDepart(departId, userId) == 1) return 1;
    int32_t count = 0;
    // A failed request leaves the count at 0, so it reads like a department with nothing below it.
    const std::unique_ptr<RkCoChar15[]> subIds = GetSubDepartIds(departId, count);
    for (int32_t i = 0; i < count; ++i) {
        if (BelongsBelow(GetInfoText(subIds[i].Text), userId, visited) == 1) return 1;
    }
    return 0;
}

int FillBelow(DepartTreeNode& parent, const DepartNodeAdded& added, std::set<std::string>& path) {
    int32_t count = 0;
    const std::unique_ptr<DepartInfo[]> departs = GetSubDeparts(count, GetInfoText(parent.depart.UserGrpID));
    if (!departs) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const std::string key = platform::lowerAsciiGbk(GetInfoText(departs[i].UserGrpID));
        // The set holds only the departments on the way down to this one. A loop is cut, while a
        // department under two different parents still appears below both.
        if (path.count(key)) continue;
        auto node = std::make_unique<DepartTreeNode>();
        node->depart = departs[i];
        // The node lives on the heap, so this reference stays valid when the pointer moves into
        // the vector and when the vector grows.
        DepartTreeNode& child = *node;
        parent.children.push_back(std::move(node));
        if (added) added(parent, child);
        path.insert(key);
        // The result is ignored on purpose of the tree's shape: 0 from here just means that the
        // child is a leaf.
        FillBelow(child, added, path);
        path.erase(key);
    }
    return 1;
}

}  // namespace

int GetUserInfoById(const std::string& userId, CTeamadminInfo& user) {
    int32_t count = 0;
    const std::unique_ptr<CTeamadminInfo[]> users = GetUsersByCondition(count, "SU_UserID = " + SqlQuote(userId));
    // The wrapper gives null for an empty answer too, so a non-null array holds at least one
    // record.
    if (!users) return 0;
    user = users[0];
    return 1;
}

int GetDepartInfoById(const std::string& departId, DepartInfo& depart) {
    int32_t count = 0;
    const std::unique_ptr<DepartInfo[]> departs =
        GetDepartsByCondition(count, "UG_UserGrpID = " + SqlQuote(departId));
    if (!departs) return 0;
    depart = departs[0];
    return 1;
}

int GetUserOrRoleName(const std::string& id, int32_t kind, std::string& name) {
    if (kind == 0) {
        CTeamadminInfo user{};
        if (GetUserInfoById(id, user) != 1) return 0;
        name = GetInfoText(user.UserName);
        return 1;
    }
    if (kind != 1) return 0;
    if (IsRootDepart(id)) {
        name = kRootDepartName;
        return 1;
    }
    DepartInfo depart{};
    if (GetDepartInfoById(id, depart) != 1) return 0;
    name = GetInfoText(depart.UserGrpName);
    return 1;
}

int UserBelongsToRole(const std::string& roleId, int32_t kind, const std::string& userId) {
    if (kind == 0) return roleId == userId ? 1 : 0;
    if (kind != 1) return 0;
    if (IsRootDepart(roleId)) return 1;
    std::set<std::string> visited;
    return BelongsBelow(roleId, userId, visited);
}

int ChangeStoredPassword(const std::string& oldField, const std::string& newField) {
    LoginState& state = userservice::CurrentLoginState();
    if (state.userId.empty() || oldField != state.passwordField) return 0;
    CTeamadminInfo user{};
    SetInfoText(user.UserID, state.userId);
    SetInfoText(user.UserPwd, newField);
    // Offline, ModifyUser answers -1, which counts as not changed here.
    const int changed = ModifyUser(user, 16) == 1 ? 1 : 0;
    // The record holds the new password field, so it is overwritten whether or not the change was
    // stored.
    userservice::WipeBytes(&user, sizeof user);
    if (changed) userservice::SetSecret(state.passwordField, newField);
    return changed;
}

int FillDepartTree(DepartTreeNode& parent, const DepartNodeAdded& added) {
    // The starting department is on the path from the outset, so a relation that leads back to it
    // is left out as well.
    std::set<std::string> path{platform::lowerAsciiGbk(GetInfoText(parent.depart.UserGrpID))};
    return FillBelow(parent, added, path);
}

int DeleteDepartTree(const DepartTreeNode& node) {
    for (const auto& child : node.children) {
        // Children already deleted stay deleted when a later one fails; the node tree itself is
        // not altered, so it may then show departments that are gone.
        if (DeleteDepartTree(*child) != 1) return 0;
    }
    return DeleteDepart(GetInfoText(node.depart.UserGrpID)) == 1 ? 1 : 0;
}

int LoadRightsCache(const std::string& userId) {
    RightsCache& cache = TheRightsCache();
    const std::string lowered = platform::lowerAsciiGbk(userId);
    // An empty id equals the key of an unloaded cache, so it returns here without a request.
    if (lowered == cache.userId) return 1;
    ReleaseRightsCache();
    cache.managers = GetManagers(cache.managerCount, "CoManager.SU_UserID = " + SqlQuote(userId));
    if (cache.managers) {
        std::string managerIds;
        for (int32_t i = 0; i < cache.managerCount; ++i) {
            if (!managerIds.empty()) managerIds += ", ";
            // The ids are quoted because RoleID is compared as text: managers 7 and 12 give IN
            // ('7', '12').
            managerIds += SqlQuote(std::to_string(cache.managers[i].ManagerID));
        }
        cache.rights = GetRights(cache.rightCount, "RoleType = 2 AND RightType = 0 AND RoleID IN (" + managerIds + ")");
    }
    // The key is set even when no manager entry came back, so a user without entries is not asked
    // for again on each check.
    cache.userId = lowered;
    return 1;
}

int HasFuncRight(const std::string& userId, int32_t right, int32_t function, int32_t bit) {
    LoadRightsCache(userId);
    const RightsCache& cache = TheRightsCache();
    if (right == 0) return cache.managerCount > 0 ? 1 : 0;
    const ManagerInfo* manager = nullptr;
    for (int32_t i = 0; i < cache.managerCount && !manager; ++i) {
        const ManagerInfo& m = cache.managers[i];
        // Widening to 64 bits keeps the + 1 from overflowing. An entry of right type 2 serves
        // right 3, and the first entry that fits is the one used.
        if (platform::equalsNoCaseGbk(GetInfoText(m.UserID), userId) && int64_t{m.RightType} + 1 == right) manager = &m;
    }
    if (!manager) return 0;
    for (int32_t i = 0; i < cache.rightCount; ++i) {
        const RightInfo& r = cache.rights[i];
        if (platform::readDecimalInt(GetInfoText(r.RoleID)) != manager->ManagerID || r.RightID1 != right) continue;
        // For function 5 and bit 2, a row with RightID2 = 5 and the value 2 matches. For function
        // 5 and bit 0, it takes a row with RightID2 = 0 whose value contains 16, the mask of bit
        // 5.
        const bool match = bit != 0 ? r.RightID2 == function && IsBitSet(r.RightValue, bit)
                                    : r.RightID2 == 0 && IsBitSet(r.RightValue, function);
        if (match) return 1;
    }
    return 0;
}

void ReleaseRightsCache() { TheRightsCache() = RightsCache{}; }

}  // namespace userrequest
