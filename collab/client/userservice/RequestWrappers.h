#pragma once

#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMsgContent;

// The request wrappers of the user client: each question about users,
// departments, managers, rights, machine bindings and product versions
// becomes one user-service message (ids 1000-1039) that the dispatcher
// ServerRequest answers, with the login state's server and port. Requests
// are built on 1024 bytes; replies on the size each wrapper names. Text
// fields travel as given, an empty text as a single space (a message text
// field is never empty). Reply codes are read with the atol rule; a short or
// malformed reply reads as count 0.
//
// Arrays are one block of records that belongs to the caller. Nothing is
// shown to the user; nothing throws.
//
// Offline guard: in the login state's offline modes 1 and 2 the wrappers
// marked so answer their offline result at once, without a request.
namespace userrequest {

// The dispatcher the wrappers hand their messages to (by default
// ServerRequest); tests put a recording one in its place. An empty function
// restores the default.
using RequestDispatcher = std::function<int(const std::string& server, uint32_t port, CMsgContent& request,
                                            CMsgContent& reply)>;
void SetRequestDispatcher(RequestDispatcher dispatcher);

// The list requests below answer null both for none and for a failure;
// with `failed` given, it is set when the request failed (refused offline,
// not served, an exception, a reply short of its records, or a query of the
// service that failed) and cleared when the answer is what the service holds.

// 1000: the users of a department ordered by name ("XTROOT0": every user,
// "XTROOT": users in no department); reply 1,024,000 bytes; offline: null.
std::unique_ptr<CTeamadminInfo[]> GetDepartUsers(const std::string& departId, int32_t& count,
                                                 bool* failed = nullptr);
// 1001: the users matching an SQL condition on the user table; offline: null.
std::unique_ptr<CTeamadminInfo[]> GetUsersByCondition(int32_t& count, const std::string& condition,
                                                      bool* failed = nullptr);
// 1001 into the caller's buffer of `count` records: 1 when the reply held
// exactly that many records and the buffer was filled, else 0 (the buffer
// untouched); offline: -1.
int ReadUsersByCondition(int32_t count, const std::string& condition, CTeamadminInfo* buffer);
// 1002: the departments directly under a parent ("XTROOT": the top level);
// reply 102,400 bytes; offline: null.
std::unique_ptr<DepartInfo[]> GetSubDeparts(int32_t& count, const std::string& parentId, bool* failed = nullptr);
// 1003: the departments matching a condition; offline: null.
std::unique_ptr<DepartInfo[]> GetDepartsByCondition(int32_t& count, const std::string& condition,
                                                    bool* failed = nullptr);
// 1004: 1 when the user is directly in the department.
int IsUserInDepart(const std::string& departId, const std::string& userId);
// 1005: the ids of the departments directly under one; reply 10,240 bytes.
std::unique_ptr<RkCoChar15[]> GetSubDepartIds(const std::string& departId, int32_t& count);
// 1010: creates the user; 1 with the stored record (new id and code) in
// `user`; offline: -1.
int AddUser(CTeamadminInfo& user);
// 1012: updates the fields of `mask` (2 code, 4 name, 8 login name, 16
// password, 32 description, 64 deleted flag); offline: -1.
int ModifyUser(const CTeamadminInfo& user, int32_t mask);
// 1013; offline: -1.
int DeleteUser(const std::string& userId);
// 1020: creates the department under the parent; 1 with the stored record;
// offline: -1.
int AddDepart(const std::string& parentId, DepartInfo& depart);
// 1021, 1022, 1023, 1024; offline: -1.
int ModifyDepart(const DepartInfo& depart);
int DeleteDepart(const std::string& departId);
int AddDepartUser(const std::string& departId, const std::string& userId);
int RemoveDepartUser(const std::string& departId, const std::string& userId);
// 1025, not a dispatcher case: asks the server itself (over HTTP when its
// type is "WEB_IIS", else over TCP) for its database type, which is also the
// user type the dispatcher chooses its tables by; 0 when the transfer
// failed; offline: -1.
int32_t GetServerDbType();
// 1027: the manager entries matching a condition, with the users' names;
// reply 102,400 bytes; no offline guard.
std::unique_ptr<ManagerInfo[]> GetManagers(int32_t& count, const std::string& condition);
// 1028: creates the entry; 1 with the stored record (new manager id).
int AddManager(ManagerInfo& manager);
// 1029.
int DeleteManager(int32_t managerId);
// 1030: 1 when the user holds a manager entry of the right type; offline: 0.
int HasManagerRight(const std::string& userId, int32_t rightType);
// 1031: the ids of the user's departments; offline: null.
std::unique_ptr<RkCoChar15[]> GetUserDepartIds(const std::string& userId, int32_t& count);
// 1032: 1 and the number of users when there are any, else 0; offline: 0.
int CountUsers(int32_t& count);
// 1033: binds the user to a machine (an empty address keeps the bound one);
// offline: 0.
int SetUserMacBinding(const std::string& userId, int32_t lockState, const std::string& address);
// 1034, 1036; offline: 0.
int ClearUserMac(const std::string& userId);
int SetUserDeleted(const std::string& userId, int32_t flag);
// 1035: 1 with the binding's lock state and address; offline: 0.
int GetUserMacBinding(const std::string& userId, int32_t& lockState, std::string& address);
// 1037: 1 with the product's version, install path and notes; offline: 0.
int GetProductVersion(const std::string& productId, std::string& version, std::string& installPath,
                      std::string& notes);
// 1038: stores a right; offline: 0.
int SaveRight(const RightInfo& right);
// 1039: the rights matching a condition; offline: null.
std::unique_ptr<RightInfo[]> GetRights(int32_t& count, const std::string& condition);

// Link options of the TCP client, which answers them itself (messages -1
// and -2 on the login state's server; offline: 0). Get: 1 with the value
// when the option is known, else 0. Set: 1 when the option took the value.
int GetNetLinkOption(const std::string& key, std::string& value);
int SetNetLinkOption(const std::string& key, const std::string& value);

}  // namespace userrequest
