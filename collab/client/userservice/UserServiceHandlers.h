#pragma once

#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/ServiceReply.h"
#include "collab/client/userservice/UserServiceRecords.h"
#include "net/call/BqsDbRes.h"

#include <string>
#include <vector>

class CMsgContent;

// The handlers of the user-service requests. Each reads its request fields in
// order, runs its statements on the context's database and gives its reply
// fields; a missing text field reads as an empty text. Exceptions of the
// database or of memory pass through to ServerRequest, which answers "-3".

// Request fields.
std::string ReadRequestText(CMsgContent& request);
// True when the next field is a record of exactly the record's size.
bool ReadRequestRecord(CMsgContent& request, void* record, std::size_t size);

// Users and departments.
ServiceReply GetDepartUsers(const CUserServiceContext& context, CMsgContent& request);    // 1000
ServiceReply GetUsersByCnd(const CUserServiceContext& context, CMsgContent& request);     // 1001
ServiceReply GetSubDeparts(const CUserServiceContext& context, CMsgContent& request);     // 1002
ServiceReply GetDepartsByCnd(const CUserServiceContext& context, CMsgContent& request);   // 1003
ServiceReply IsUserInDepart(const CUserServiceContext& context, CMsgContent& request);    // 1004
ServiceReply GetSubDepartIds(const CUserServiceContext& context, CMsgContent& request);   // 1005
ServiceReply NewOneCoUser(const CUserServiceContext& context, CMsgContent& request);      // 1010
ServiceReply ModifyOneCoUser(const CUserServiceContext& context, CMsgContent& request);   // 1012
ServiceReply DelOneCoUser(const CUserServiceContext& context, CMsgContent& request);      // 1013
ServiceReply NewOneCoDepart(const CUserServiceContext& context, CMsgContent& request);    // 1020
ServiceReply ModifyOneCoDepart(const CUserServiceContext& context, CMsgContent& request); // 1021
ServiceReply DelOneCoDepart(const CUserServiceContext& context, CMsgContent& request);    // 1022
ServiceReply AddDepartUser(const CUserServiceContext& context, CMsgContent& request);     // 1023
ServiceReply DelDepartUser(const CUserServiceContext& context, CMsgContent& request);     // 1024
ServiceReply GetUserDepartIds(const CUserServiceContext& context, CMsgContent& request);  // 1031
ServiceReply GetUserCount(const CUserServiceContext& context, CMsgContent& request);      // 1032
ServiceReply SetUserDelFlag(const CUserServiceContext& context, CMsgContent& request);    // 1036

// Managers, machine binding, versions and rights.
ServiceReply GetManagersByCnd(const CUserServiceContext& context, CMsgContent& request);  // 1027
ServiceReply NewOneManager(const CUserServiceContext& context, CMsgContent& request);     // 1028
ServiceReply DelOneManager(const CUserServiceContext& context, CMsgContent& request);     // 1029
ServiceReply IsUserManager(const CUserServiceContext& context, CMsgContent& request);     // 1030
ServiceReply SetUserMac(const CUserServiceContext& context, CMsgContent& request);        // 1033
ServiceReply ClearUserMac(const CUserServiceContext& context, CMsgContent& request);      // 1034
ServiceReply GetUserMac(const CUserServiceContext& context, CMsgContent& request);        // 1035
ServiceReply GetVersionInfo(const CUserServiceContext& context, CMsgContent& request);    // 1037
ServiceReply SetOneRight(const CUserServiceContext& context, CMsgContent& request);       // 1038
ServiceReply GetRightsByCnd(const CUserServiceContext& context, CMsgContent& request);    // 1039

// Stores one right: inserts it when no row has its six identifying columns,
// else updates the values of those rows. 1 when stored, 0 when the look-up
// or the write failed.
int SaveRight(const CUserServiceContext& context, const RightInfo& right);

// Shared by the handlers: the list reply of a query ("0" when it failed or
// found nothing, else the row count and one field of all records, each filled
// from its row by `fill`).
template <class Record, class Filler>
ServiceReply ListReply(const CUserServiceContext& context, const std::string& sql, Filler fill) {
    CBqsDbRes res;
    if (context.Select(sql, res) != 0) return "0";
    const int count = res.GetRecordCount();
    if (count < 1) return "0";
    std::vector<Record> records(static_cast<std::size_t>(count));
    res.MoveFirst();
    for (Record& record : records) {
        fill(context, res, record);
        res.MoveNext();
    }
    ServiceReply reply;
    reply.Text(std::to_string(count));
    reply.Bytes(records.data(), records.size() * sizeof(Record));
    return reply;
}

// "1" when the query ran and gave at least one row, else "0".
ServiceReply ExistsReply(const CUserServiceContext& context, const std::string& sql);

// "1" when the statement succeeded, else `failure`.
ServiceReply WriteReply(const CUserServiceContext& context, const std::string& sql, const char* failure);
