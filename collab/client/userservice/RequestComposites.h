#pragma once

#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Questions built from several user-service requests (RequestWrappers.h):
// one user or department by id, names, memberships, the password change of
// the logged-in user, the department tree of the selection dialogs and the
// rights cache. Identifiers enter the requests' SQL conditions only as quoted
// SQL text values. Each answers its failure result on any failed request.
namespace userrequest {

// The id that stands for the root of the department tree (any letter case)
// and the root's display name.
inline constexpr char kRootDepartId[] = "XTROOT";
inline constexpr char kRootDepartName[] = "根部门";

// The user with the id: 1 with the record, else 0.
int GetUserInfoById(const std::string& userId, CTeamadminInfo& user);

// The department with the id: 1 with the record, else 0.
int GetDepartInfoById(const std::string& departId, DepartInfo& depart);

// The name of a user (kind 0) or a department (kind 1; the root is
// "根部门"): 1 with the name, else 0 (also for other kinds).
int GetUserOrRoleName(const std::string& id, int32_t kind, std::string& name);

// Whether the user is the role: kind 0 the same id (letter case counts);
// kind 1 a member of the department or, through the department tree, of one
// below it (the root holds everyone, without a request). Other kinds: 0.
int UserBelongsToRole(const std::string& roleId, int32_t kind, const std::string& userId);

// Changes the logged-in user's stored password field from `oldField` to
// `newField` (mask 16): 0 without a logged-in user or when `oldField`
// differs from the login state's password field; else 1 when the change was
// stored, and the login state keeps the new field for a later re-login.
int ChangeStoredPassword(const std::string& oldField, const std::string& newField);

// One department of the department tree with the departments below it.
struct DepartTreeNode {
    DepartInfo depart{};
    std::vector<std::unique_ptr<DepartTreeNode>> children;
};

// Told of every node FillDepartTree adds, after it was appended to its
// parent's children (a dialog inserts the node's tree item there).
using DepartNodeAdded = std::function<void(DepartTreeNode& parent, DepartTreeNode& node)>;

// Fills the tree below `parent` from its department id down: for each
// sub-department in order a node is appended and reported, then filled the
// same way. A department met again below itself (a loop in the department
// relations) is left out. 0 when `parent` has no sub-departments, else 1.
int FillDepartTree(DepartTreeNode& parent, const DepartNodeAdded& added = {});

// Deletes the departments of the subtree, children first; stops at the first
// failure with 0; 1 when all were deleted.
int DeleteDepartTree(const DepartTreeNode& node);

// Loads the manager entries of the user and the function rights of those
// entries (role type 2, right type 0) unless they are loaded for that user
// already (ids compared without regard to letter case). Always 1.
int LoadRightsCache(const std::string& userId);

// Whether the user holds a function right, from the rights cache: right 0
// asks for any manager entry; otherwise the user's manager entry of right
// type `right` - 1 must have a right with RightID1 = `right` and either
// RightID2 = `function` and bit `bit` (from 1) of its value set, or, with
// `bit` 0, RightID2 = 0 and bit `function` set. 1 or 0.
int HasFuncRight(const std::string& userId, int32_t right, int32_t function, int32_t bit);

// Forgets the rights cache (at unload).
void ReleaseRightsCache();

}  // namespace userrequest
