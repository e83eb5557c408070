#pragma once

// The viewer's texts kept inside the drawing, saved and loaded with it:
// whole documents as the one text of an Xrecord in a dictionary of the
// named-objects dictionary ("RkStratahub" with "Construct", "ViewPoint" and
// "RoamXml"), and short per-object values as the text values of an object's
// extended data under an application name ("ID", "名称", ...). Every object
// opened here is closed again before the function returns.

#include <span>
#include <string>

class DbObjectId;
class HvDbDatabase;
class RkDbObject;

// The dictionary of the drawing that holds the viewer's Xrecords.
inline constexpr const wchar_t* kViewerDictionary = L"RkStratahub";

// Stores `text` as the one value of the Xrecord `record` of the dictionary
// `dictionary` in the working database, creating both when missing. 1 when
// stored; 0 without a working database or when an entry of one of the names
// is no dictionary or no Xrecord.
int WriteXrecordText(const std::wstring& text, const std::wstring& dictionary, const std::wstring& record);

// The text of that Xrecord in `database` (the working database for null);
// empty when the record holds no text. A missing dictionary and record are
// created empty, so that a later write finds them.
std::wstring ReadXrecordText(const std::wstring& dictionary, const std::wstring& record,
                             HvDbDatabase* database = nullptr);

// Appends `text` to the object's extended data of `application` (the chain
// then reads application name, earlier values, `text`); the object must be
// open and counts as opened for write afterwards. 1 when stored; 0 for a null
// object or an application name the database cannot make current.
int AppendXDataText(RkDbObject* object, const std::wstring& application, const std::wstring& text);

// Opens the object for write, AppendXDataText, closes it; false when it does not open.
bool SetEntityXDataText(const DbObjectId& id, const std::wstring& application, const std::wstring& text);

// The last text value of the object's extended data of `application` into
// `text`; false, with `text` unchanged, when the object has no values of that
// application. Only values that hold text are read.
bool ReadXDataText(const RkDbObject* object, const std::wstring& application, std::wstring& text);

// Empties `text`, opens the object for read and reads as ReadXDataText; false
// when the object does not open or has no values of that application.
bool GetEntityXDataText(const DbObjectId& id, const std::wstring& application, std::wstring& text);

// GetEntityXDataText for several applications of one object, opened once:
// texts[i] takes the text of applications[i] (read in that order; the two
// spans are of one length), each emptied first. False when the object does
// not open.
bool GetEntityXDataTexts(const DbObjectId& id, std::span<const std::wstring> applications,
                         std::span<std::wstring> texts);
