#pragma once

// CObjectUndoContain: every drawing object of one edited drawing, components
// and layers alike, in one list with an index by id; it hands out ids per
// type, links each component to its layer (making the layer when missing)
// and records additions and removals as undo steps.
//
// Ownership: an object in the list belongs to the container; an object out
// of the list belongs to the one record that took it out (a done removal or
// an undone addition). Steps are delimited by the caller, which sets the
// group state to 0 before each user operation: the first record then opens
// a step and every later record joins it until the caller sets 0 again.
// User-interface thread only.

#include "drawing/construction/CGouJian.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

namespace drawing {

class CFCoor;
class DXF;

// One undo record.
class CUndoObject {
public:
    static constexpr int32_t kAdded = 0;
    static constexpr int32_t kRemoved = 1;
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kUndone = 1;

    CUndoObject(uint32_t step, int32_t action, CGouJian* object) : m_nStep(step), m_nAction(action), m_pObject(object) {}

    // Deletes the object when this record owns it (a done removal or an
    // undone addition); nothing otherwise.
    void FreeObject();

    uint32_t m_nStep = 0;
    int32_t m_nAction = kAdded;
    CGouJian* m_pObject = nullptr;
    int32_t m_nState = kDone;
};

class CObjectUndoContain {
public:
    // Highest counter a type can give out before its ids are searched for.
    static constexpr uint32_t kMaxCounter = 0xFFFFFE;
    static constexpr int kDefaultUndoLimit = 50;

    CObjectUndoContain();
    // Frees every record (and the objects they own), then every object in the list.
    ~CObjectUndoContain();
    CObjectUndoContain(const CObjectUndoContain&) = delete;
    CObjectUndoContain& operator=(const CObjectUndoContain&) = delete;

    // ---- objects and ids -----------------------------------------------------------

    // A new id of the type: type << 24 | the type's next counter. Past
    // kMaxCounter the warning (code 201) is shown and an unused counter of
    // the type is taken instead; 0 when every one is in use.
    uint32_t NewId(uint8_t type);
    // Adds an object that carries its id (the container takes it), records
    // the addition and links a component to its layer, made when missing
    // (in the same step while the group is open). 0 for a null object.
    int AddWithUndo(CGouJian* object);
    // Removes the object with the id with a record, and its layer too when no
    // component is left on it. 0 (nothing changed) for an id not held.
    int DeleteWithUndo(uint32_t id);
    // Records the removal of the object, then removes it; 0 when it is not held.
    int DeleteObjectWithUndo(CGouJian* object);
    CGouJian* FindById(uint32_t id) const;
    // Add to / remove from the list and the index, without a record; both
    // set the modified flag. RemoveObject answers 0 for an object not held.
    int AddObject(CGouJian* object);
    int RemoveObject(CGouJian* object);
    // RemoveObject of the object with the id; the caller then owns it. 0 when none.
    int RemoveById(uint32_t id);
    // The union of the view extents of the objects not in state 2, or
    // (0, 0)-(1, 1) when there are none. Answers out.
    CFRect& GetViewExtents(CFRect& out, const CFCoor& view);
    // Appends the drawing of every object that has one to the target; 1.
    int MergeInto(DXF* target);

    // ---- layers ------------------------------------------------------------------------
    // Layer names are compared as they fit the name field (29 bytes).

    CGouJianLayer* FindLayer(const std::string& name) const;
    // The layer of that name, made (with a record) when there is none.
    CGouJianLayer* AddLayer(const std::string& name);
    // Removes the layer with a record: 1; 0 when there is none or a component uses it.
    int DeleteLayer(const std::string& name);
    // 1 when some component's layer has that name.
    int IsLayerUsed(const std::string& name) const;
    // Appends the layers: layer "0" first, then the others in list order; 1.
    int ListLayers(std::vector<CGouJianLayer*>& layers) const;

    // ---- undo -------------------------------------------------------------------------

    // Undo or redo one step; the areas of the objects that come or go are
    // repainted in the window (when given).
    void Undo(QWidget* window, const CFCoor& view);
    void Redo(QWidget* window, const CFCoor& view);
    // Forgets every record (limit back to 50); the objects stay.
    void ResetUndo();
    // A limit of 1 counts as 2 (one step kept); 0 or less keeps every step.
    void SetUndoLimit(int limit) { m_nUndoLimit = limit == 1 ? 2 : limit; }
    int GetUndoLimit() const { return m_nUndoLimit; }
    uint8_t GetOption() const { return m_nOption; }
    void SetOption(uint8_t option) { m_nOption = option; }
    int CanUndo() const { return m_bCanUndo; }
    int CanRedo() const { return m_bCanRedo; }
    // The number of steps that can be undone.
    int DoneSteps() const { return m_nDoneSteps; }

    // The objects in list order (owned by the container).
    const std::list<CGouJian*>& Objects() const { return m_objects; }
    std::size_t GetCount() const { return m_objects.size(); }

    int32_t m_nGroupState = 0;  // 0 next record opens a step; 1 records join it; other: a step each
    int32_t m_bModified = 0;    // set by every addition and removal; the host clears it

private:
    using RecordList = std::list<std::unique_ptr<CUndoObject>>;

    void Record(int32_t action, CGouJian* object);
    // Frees and deletes the records of the oldest step.
    void DropOldestStep();
    // Frees and deletes the undone records.
    void DropUndoneRecords();
    void FreeRecord(RecordList::iterator record);
    // The undo walk's removal of the indexed object of a record; false when
    // the index no longer holds that object.
    bool TakeOutRecorded(CUndoObject& record, QWidget* window, const CFCoor& view);
    bool PutBackRecorded(CUndoObject& record, QWidget* window, const CFCoor& view);
    void InvalidateObject(CGouJian* object, QWidget* window, const CFCoor& view);
    static std::string LayerKey(const std::string& name);

    std::list<CGouJian*> m_objects;
    uint8_t m_nOption = 1;
    std::unordered_map<uint32_t, CGouJian*> m_index;
    int32_t m_nUndoLimit = kDefaultUndoLimit;
    RecordList m_records;
    RecordList::iterator m_current;  // last done record, or end() when none
    RecordList::iterator m_redo;     // first undone record, or end() for the head
    std::map<uint8_t, uint32_t> m_counters;
    int32_t m_bCanUndo = 0;
    int32_t m_bCanRedo = 0;
    uint32_t m_nStepCounter = 0;
    int32_t m_nDoneSteps = 0;
};

}  // namespace drawing
