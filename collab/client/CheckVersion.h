#pragma once

#include "collab/client/TeamloginExport.h"

#include <functional>
#include <string>

// The version check of _CheckVersion and the opening of a download location.
namespace teamlogin {

// Opens a location (a URL or a path, GBK) with the desktop's default
// program; true when it was handed on. By default "xdg-open" runs, detached,
// with the location as its one argument.
using LocationOpener = std::function<bool(const std::string& location)>;

// Replaces the opener (tests record instead); an empty function restores the
// default.
TEAMLOGIN_API void SetLocationOpener(LocationOpener opener);

// Opens a download location given by the server: only an http or https URL,
// or a path that exists on this machine; anything else is not opened. True
// when it was handed to the opener.
bool OpenDownloadLocation(const std::string& location);

// _CheckVersion: 1 when the client's version equals the server's version of
// the product (letter case ignored); else 0 after telling the user, and
// offering to open the download location when the server names one.
int CheckVersion(const std::string& productId, const std::string& clientVersion);

}  // namespace teamlogin
