#pragma once

#include "platform/os/Clock.h"

#include <cstdint>
#include <functional>
#include <string>

class CBqsDbRes;

// The state of one user-service request: the logical database every
// statement runs on and the read tables of users, departments, department
// relations and memberships, chosen by the process-wide user type (0: the x
// tables, any other value: the p tables). Built anew for every request.
class CUserServiceContext {
public:
    // The context for the user type `userType`.
    explicit CUserServiceContext(int32_t userType);

    // Runs a query on the context's database without the offline cache: 0
    // when it ran, else the failure code (counted, see
    // FailedStatementsOnThisThread). May throw what the database throws.
    int Select(const std::string& sql, CBqsDbRes& res) const;
    // Runs a statement or a batch: 0 on success, else the failure code
    // (counted as for Select).
    int Execute(const std::string& sql) const;

    std::string m_strDbName = "UserDB";
    int32_t m_bUseX = 0;
    std::string m_strUserTable;
    std::string m_strDepartTable;
    std::string m_strDepartRelationTable;
    std::string m_strDepartUserTable;
};

namespace userservice {

// The question the user service asks the collaboration server once per
// process (message 1025): the user type, 0 when the transfer failed, -1 in an
// offline login mode. The user client's request layer installs it; an empty
// function restores the default, which answers -1 (nothing asked).
void SetUserTypeQuery(std::function<int32_t()> query);

// The cached user type; asks the installed query when it is still -1 and
// keeps whatever the query answers.
int32_t CurrentUserType();

// Replaces the local clock that dated identifiers and codes read (an empty
// function restores the system clock).
void SetServiceClock(std::function<platform::LocalTime()> clock);

// The local time from the clock in force.
platform::LocalTime ServiceNow();

// How many queries and statements of the user service have failed on the
// calling thread so far. A failed query is answered like an empty result, so
// a request layer that must tell the two apart compares the count before and
// after its request.
uint64_t FailedStatementsOnThisThread();

// Back to the state of a fresh load: user type -1, the default query and
// clock. For tests and a host that starts over.
void ResetUserServiceState();

}  // namespace userservice
