#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The user's credential store, in place of the Windows credential manager:
// secrets (any bytes) kept under a name, for the current user only.
//
// In a desktop session that offers a Secret Service (a session bus is named
// and the service answers on it), the secrets are items of its default
// collection, schema "org.tarnel.RkStratahub.Credential" with the attribute
// "entry" holding the name. Otherwise they are kept in the file
// "credentials" in the folder "Strata" of the user's config folder: mode
// 0600, one entry a line, the name, a tab and the secret in base64. An
// entry is in one place only: storing it in the Secret Service removes it
// from the file.
//
// Names must not hold a tab, a line break or a NUL byte. The functions
// block while they talk to the Secret Service; any thread may call them.
namespace credentials {

// Where a secret goes when it is stored now.
enum class Backend { SecretService, File };

// Stores `secret` under `name`, replacing an older one: true when stored.
PLATFORM_OS_API bool storeSecret(std::string_view name, std::string_view secret);

// The secret stored under `name`: the Secret Service's first, else the
// file's; nullopt when neither holds one.
PLATFORM_OS_API std::optional<std::string> findSecret(std::string_view name);

// Removes the secret under `name` from the Secret Service, when one is
// offered, and from the file: true when the file no longer holds it (also
// when it held none).
PLATFORM_OS_API bool removeSecret(std::string_view name);

// The backend a store would use now.
PLATFORM_OS_API Backend currentBackend();

// The file that holds the secrets when no Secret Service is offered.
PLATFORM_OS_API std::filesystem::path credentialFile();

}  // namespace credentials

// Overwrites the bytes of `text` with zeros and empties it, so a secret does
// not stay behind in freed memory.
PLATFORM_OS_API void wipeText(std::string& text);

}  // namespace platform
