#pragma once

#include <QImage>

#include <string>

// The picture of an image file (a wide path text, "\\" read as "/") as the
// program shows it: decoded by the framework's picture reader and turned as
// the orientation its camera recorded says; a picture that reader does not
// decode (a TIFF, a BMP of the 52- or 56-byte information header) is decoded
// by the program's own picture readers, as the view decodes it. Null when
// the file is missing or neither decodes it.
QImage ReadShownPicture(const std::wstring& path);

// Copies the picture file at `source` to `target`, as a picture of the kind
// `target`'s extension names: the file's own bytes when they are a picture of
// that kind (its recorded orientation, colour profile and coding kept),
// otherwise the shown picture (ReadShownPicture) written by that kind's
// encoder. The target is replaced only once it is written whole. False, the
// target left as it was, when the source is no picture the program shows or
// the target cannot be written or is a file the user made read-only.
bool CopyPictureFile(const std::wstring& source, const std::wstring& target);
