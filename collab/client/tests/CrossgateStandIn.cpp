// A stand-in for the other system's login library: its answers come from
// "Crossgate.ini" beside it ([Crossgate] Type, Answer), and every call of
// Crossgate is appended to "Crossgate.log" beside it as
// "login|password|other name".

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <fstream>

namespace {

std::filesystem::path StandInFolder() {
    static int anchor = 0;
    return platform::moduleFolderOf(&anchor);
}

int Setting(const char* key, int fallback) {
    return platform::iniGetInt("Crossgate", key, fallback, StandInFolder() / "Crossgate.ini");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetCrossgateType() { return Setting("Type", -1); }

extern "C" __attribute__((visibility("default"))) int Crossgate(const char* login, const char* password,
                                                                const char* otherName) {
    std::ofstream(StandInFolder() / "Crossgate.log", std::ios::app)
        << (login ? login : "<null>") << "|" << (password ? password : "<null>") << "|"
        << (otherName ? otherName : "<null>") << "\n";
    return Setting("Answer", -2);
}
