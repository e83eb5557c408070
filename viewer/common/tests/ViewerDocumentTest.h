#pragma once

// A running database library with a current document on the recording
// graphics library, the shape classes registered, and a recorder of the text
// commands that run: the fixture of the tests on entities and texts.

#include "database/tests/DocumentTestSupport.h"

#include "database/DbObjectId.h"
#include "database/HvApInterface.h"
#include "runtime/HvEditor.h"

#include <initializer_list>
#include <string>
#include <vector>

class HvDbDatabase;

// Hears the command lines that start.
class CommandLineRecorder : public HvRxEventReactor {
public:
    void commandWillStart(const wchar_t* line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// The working database of the current document.
HvDbDatabase* testWorkingDatabase();
// A box of edge 1 whose base centre lies at (x, 0, 0), appended to the working database.
DbObjectId addTestBox(double x = 0.0);
// A two-triangle mesh appended to the working database.
DbObjectId addTestTriMesh();
// A multi-mesh of `parts` two-triangle meshes appended to the working database.
DbObjectId addTestMultiMesh(int parts);
// Sets the entity's visibility.
void setTestEntityHidden(const DbObjectId& id, bool hidden);
// An id array of the given ids.
HvDbObjectIdArray testIdArray(std::initializer_list<DbObjectId> ids);

class ViewerDocumentTest : public DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The command lines run since the last call.
    std::vector<std::wstring> takeCommands();

    CommandLineRecorder* mCommands = nullptr;
};
