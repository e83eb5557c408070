/*
 * Ties the user service to its database: a context picks the table names for a user type, sends
 * its SQL through the shared service database and counts failures per thread. The user type is
 * asked for once through a replaceable query and then cached for the process; the clock can be
 * replaced in the same way. One mutex guards both hooks, and they are copied out under it and
 * called after it is released.
 */
#include "collab/client/userservice/CUserServiceContext.h"

#include "collab/client/userservice/ServiceDatabase.h"

#include <atomic>
#include <mutex>

namespace {

// -1 until a request asks the server.
std::atomic<int32_t> g_nUserType{-1};

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<int32_t()>& UserTypeQuery() {
    static std::function<int32_t()> query;
    return query;
}

std::function<platform::LocalTime()>& ServiceClock() {
    static std::function<platform::LocalTime()> clock;
    return clock;
}

// The failed queries and statements of the calling thread.
thread_local uint64_t t_failedStatements = 0;

// Any result other than 0 counts as a failure; the result itself is passed on unchanged.
int Counted(int result) {
    if (result != 0) ++t_failedStatements;
    return result;
}

}  // namespace

// User type 0 selects the x_ tables, for example x_CoUser; every other value, -1 for unknown
// included, selects the p_ tables.
CUserServiceContext::CUserServiceContext(int32_t userType) : m_bUseX(userType == 0 ? 1 : 0) {
    const std::string prefix = m_bUseX ? "x_" : "p_";
    m_strUserTable = prefix + "CoUser";
    m_strDepartTable = prefix + "CoDepart";
    m_strDepartRelationTable = prefix + "CoDepartRelation";
    m_strDepartUserTable = prefix + "CoDepartUser";
}

int CUserServiceContext::Select(const std::string& sql, CBqsDbRes& res) const {
    return Counted(userservice::GetServiceDatabase()->SelectSQL(sql, res, m_strDbName));
}

int CUserServiceContext::Execute(const std::string& sql) const {
    return Counted(userservice::GetServiceDatabase()->ExecuteSQL(sql, m_strDbName));
}

namespace userservice {

// The count only grows, so a caller finds the failures of its own work by comparing the values
// before and after, on the same thread.
uint64_t FailedStatementsOnThisThread() { return t_failedStatements; }

void SetUserTypeQuery(std::function<int32_t()> query) {
    std::lock_guard<std::mutex> lock(HookMutex());
    UserTypeQuery() = std::move(query);
}

int32_t CurrentUserType() {
    const int32_t cached = g_nUserType.load();
    if (cached != -1) return cached;
    std::function<int32_t()> query;
    {
        // The lock covers just the copy. Calling the query under it would block a query that sets
        // a hook itself, as the mutex is not recursive.
        std::lock_guard<std::mutex> lock(HookMutex());
        query = UserTypeQuery();
    }
    // Two requests that start together may both ask; the last answer stays.
    const int32_t answer = query ? query() : -1;
    // An answer of -1 leaves the cache as good as empty, so the next call asks again.
    g_nUserType.store(answer);
    return answer;
}

void SetServiceClock(std::function<platform::LocalTime()> clock) {
    std::lock_guard<std::mutex> lock(HookMutex());
    ServiceClock() = std::move(clock);
}

platform::LocalTime ServiceNow() {
    std::function<platform::LocalTime()> clock;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        clock = ServiceClock();
    }
    return clock ? clock() : platform::localTime();
}

// Clears the cached type and both hooks but not the failure counts, which belong to their threads.
void ResetUserServiceState() {
    g_nUserType.store(-1);
    SetUserTypeQuery({});
    SetServiceClock({});
}

}  // namespace userservice
