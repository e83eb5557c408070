// A host's view of the user client: the library loads by its file name from
// the program's folder and every export is found by its undecorated name.

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

namespace {

TEST(TeamloginLoad, EveryExportIsFoundByItsName) {
    std::string error;
    const auto library = platform::DynamicLibrary::openFromFolder(
        platform::programFolder(), std::string("Teamlogin") + platform::kModuleSuffix, &error);
    ASSERT_TRUE(library) << error;
    const char* const names[] = {
        "_UserLogIn", "_CurUserReLogIn", "_UserLogOut", "_GetUserLoginName", "_GetUserID", "_GetUserPassword",
        "_CheckVersion", "_SetServerInfo", "_GetServerInfo", "_SetLoginOffLine", "_GetLoginOffLine",
        "_SetLoginMode", "_SetLoginBianHao", "_SetRunMode", "_GetIsUseAD", "_SetEnvPara", "_ChkSocketConnect",
        "_SaveDefLogInfo", "_ChangeAutoLog", "_GetUserInfo", "_GetAllUserInfo", "_GetUserNum", "_GetDepartInfo",
        "_GetDepartUserInfo", "_GetUserDepart", "_GetUserOrRolesName", "_UserBelongDepartSelf", "_UserBelongRole",
        "_IfUserHaveOneManagerRight", "_IfUserHaveOneFuncRight", "_GetDbType", "_IfNetLinkOk",
        "_SetNetLink_DispMsg", "_SetNetLink_TimeOut", "_SetNetLink_AutoLink", "_InputAndLogIn", "_SetLogPara",
        "_FindNewVersion",
    };
    for (const char* name : names) EXPECT_NE(library->symbol(name), nullptr) << name;

    // A host sets the server and reads it back through the looked-up functions.
    const auto setServer = library->function<int (*)(const char*, unsigned int)>("_SetServerInfo");
    const auto getServer = library->function<int (*)(char*, unsigned int*)>("_GetServerInfo");
    const auto setRunMode = library->function<int (*)(int)>("_SetRunMode");
    ASSERT_TRUE(setServer && getServer && setRunMode);
    EXPECT_EQ(setServer("collab.example", 7001), 1);
    char server[32] = {};
    unsigned int port = 0;
    EXPECT_EQ(getServer(server, &port), 1);
    EXPECT_STREQ(server, "collab.example");
    EXPECT_EQ(port, 7001u);
    EXPECT_EQ(setRunMode(3), 3);
}

}  // namespace
