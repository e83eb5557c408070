#pragma once

#include "database/HvDbDatabaseReactor.h"
#include "runtime/HvEditor.h"

class HvDbDatabase;

// Hears the editor's commands: after "SelectedCmds" or "EscapeKey" it hands
// the selection to the classification tree, the component list (flags 1)
// and the properties pane (flags 0x20). A command that appends entities
// outside any read (a plug-in's shapes) has the database reactor start the
// progress display without anyone to end it: when the outermost command on
// the user-interface thread ends and the display it found hidden is shown,
// the reactor ends it; a display that was shown already belongs to the read,
// save or import that started it and is left to that. Adds itself to the
// editor kept in the registry when made and removes itself when deleted.
class CommandReactor : public HvRxEventReactor {
    HVRX_DECLARE_MEMBERS(CommandReactor)

public:
    CommandReactor();
    ~CommandReactor() override;
    CommandReactor(const CommandReactor&) = delete;
    CommandReactor& operator=(const CommandReactor&) = delete;

    void commandWillStart(const wchar_t* commandLine) override;
    void commandEnded(const wchar_t* commandLine) override;
    // Adds the reactor to the editor again (after detaching it).
    virtual void attachToEditor();
    // Removes the reactor from the editor when attached.
    virtual void detachFromEditor();
    // The editor of the registry, or null.
    virtual HvEditor* editor() const;
    virtual bool isAttached() const { return m_attached; }

private:
    bool m_attached = true;
    // Commands running on the user-interface thread, nested ones counted,
    // and whether the progress display was shown when the outermost began.
    int m_commandDepth = 0;
    bool m_progressShownAtStart = false;
};

// Hears the working database: each entity read or saved advances the
// progress display ("正在读取文件（n%）", "正在保存文件（n%）"). Adds itself
// to the database that is the working database when it is made and stays
// with it; removes itself when deleted.
class CDatabaseReactorEx : public HvDbDatabaseReactor {
    HVRX_DECLARE_MEMBERS(CDatabaseReactorEx)

public:
    CDatabaseReactorEx();
    ~CDatabaseReactorEx() override;
    CDatabaseReactorEx(const CDatabaseReactorEx&) = delete;
    CDatabaseReactorEx& operator=(const CDatabaseReactorEx&) = delete;

    void objectAppended(const HvDbDatabase* database, const RkDbObject* object) override;
    void objectSaved(const HvDbDatabase* database, const RkDbObject* object) override;
    virtual void attachToDatabase();
    virtual void detachFromDatabase();
    // The current working database.
    virtual HvDbDatabase* database() const;
    virtual bool isAttached() const { return m_attached; }

private:
    // One progress step for an entity read (`saving` false) or saved.
    void reportObject(const HvDbDatabase* database, const RkDbObject* object, bool saving);

    bool m_attached = true;
    // The database it was added to (it removes itself from that one).
    HvDbDatabase* m_database = nullptr;
};
