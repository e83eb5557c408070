#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CUserServiceContext;

// New identifiers, keys and codes of the user tables: the largest stored
// value plus one, dated by the service clock (userservice::ServiceNow).

// A dated identifier: the prefix ("SU" users, "UG" departments), the date as
// yymmdd and a six-digit serial one above the day's largest, from x_CoUser or
// x_CoDepart whatever the request's table set ("SU261215000001"). Nullopt
// when the serial query failed (the caller must not insert: reusing serial 1
// would give a stored identifier again) or the day's serials are used up.
std::optional<std::string> NewDatedId(const CUserServiceContext& context, const std::string& prefix);

// The integer-keyed tables of the service. Only these keys are made, so no
// table or column name from elsewhere enters the key query.
enum class ServiceKeyTable {
    departUser,  // CoDepartUser.RelID
    manager,     // CoManager.ManagerID
    userMac,     // CoUserMac.UI_ID
};

// The largest key of the table plus one (1 for an empty table); nullopt when
// the query failed, for the same reason as NewDatedId.
std::optional<int32_t> NextTableKey(const CUserServiceContext& context, ServiceKeyTable table);

// The code of a new user: the current year followed by four digits one above
// those of the largest stored code ("2026" "0018" after "20250017"), wrapping
// after 9999; empty when the query failed.
std::string MakeUserCode(const CUserServiceContext& context);

// The code of a new department: three digits one above the largest stored
// code ("042" after "041", "000" after "999"); empty when the query failed.
std::string MakeDepartCode(const CUserServiceContext& context);
