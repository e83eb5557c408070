#pragma once

#include "graphics/VistacoreExport.h"

#include <string>
#include <string_view>

namespace scenefiles {

// True when every face, line and point statement of the OBJ model in
// `bytes` names only corners that the model has, as the scene library's
// OBJ reader resolves them: an index from 1 up to the model's vertex count,
// or a negative one counting back from the vertices read so far. That
// reader takes a corner from its vertex list unchecked, so a corner it does
// not have is memory outside the list (or a crash). Statements are read as
// the reader reads them: lines joined where one ends in "\", tabs taken for
// spaces, a vertex counted where its first number (or nothing) follows
// "v ". Texture and normal indices are not checked (the reader drops those
// it does not have). Otherwise false, with what failed in `reason`
// (English, for the log).
VISTACORE_API bool checkObjCorners(std::string_view bytes, std::string* reason = nullptr);

}  // namespace scenefiles
