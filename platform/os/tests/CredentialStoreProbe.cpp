// Runs one credential-store operation in a process of its own, for the tests
// that give it a session bus with a Secret Service. The first argument names
// the file that receives what the operation answers:
//   CredentialStoreProbe OUT backend                "SecretService" or "File"
//   CredentialStoreProbe OUT store NAME SECRET      exit 0 when stored
//   CredentialStoreProbe OUT find NAME              the secret; exit 1 when none
//   CredentialStoreProbe OUT remove NAME            exit 0 when removed

#include "platform/os/CredentialStore.h"

#include <fstream>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    namespace credentials = platform::credentials;
    if (argc < 3) return 2;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::string command = argv[2];
    if (command == "backend" && argc == 3) {
        out << (credentials::currentBackend() == credentials::Backend::SecretService ? "SecretService" : "File");
        return 0;
    }
    if (command == "store" && argc == 5) return credentials::storeSecret(argv[3], argv[4]) ? 0 : 1;
    if (command == "find" && argc == 4) {
        const std::optional<std::string> secret = credentials::findSecret(argv[3]);
        if (!secret) return 1;
        out << *secret;
        return 0;
    }
    if (command == "remove" && argc == 4) return credentials::removeSecret(argv[3]) ? 0 : 1;
    return 2;
}
