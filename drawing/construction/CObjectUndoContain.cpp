/*
 * Keeps the editable objects and their layers in an ordered list with an index by id, and records
 * additions and removals so that they can be undone and redone. Records with the same step number
 * are undone together; m_current is the last record in effect, and m_redo the first undone one.
 * Objects are not copied for undo: the same pointer moves between the container and its record,
 * and the record's action and state decide which of them must delete it. New records therefore
 * have to go through Record, which first discards whatever was undone.
 */
#include "drawing/construction/CObjectUndoContain.h"

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CFCoor.h"
#include "platform/os/TextCodec.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace drawing {

namespace {

// For example type 153 with counter 7 gives 0x99000007; only the low 24 bits of the counter are
// kept.
uint32_t makeObjectId(uint8_t type, uint32_t counter) { return (uint32_t(type) << 24) | (counter & 0xFFFFFFu); }

CGouJianLayer* asLayer(CGouJian* object) {
    return object != nullptr && object->GetType() == CGouJian::kLayerType ? dynamic_cast<CGouJianLayer*>(object)
                                                                           : nullptr;
}

}  // namespace

// ---- CUndoObject ------------------------------------------------------------------------

void CUndoObject::FreeObject() {
    // The record owns the object exactly while the object is out of the container: after a removal
    // that stands, or an addition that was undone. In the other two cases the container deletes
    // it.
    const bool owns = (m_nAction == kRemoved && m_nState == kDone) || (m_nAction == kAdded && m_nState == kUndone);
    if (owns) delete m_pObject;
    m_pObject = nullptr;
}

// ---- construction ---------------------------------------------------------------------------

CObjectUndoContain::CObjectUndoContain() : m_current(m_records.end()), m_redo(m_records.end()) {}

// Relies on each object having a single owner: the records delete what they hold, then the list
// deletes what is still in the container.
CObjectUndoContain::~CObjectUndoContain() {
    for (auto& record : m_records) record->FreeObject();
    m_records.clear();
    for (CGouJian* object : m_objects) delete object;
    m_objects.clear();
    m_index.clear();
    m_counters.clear();
}

// ---- objects and ids -----------------------------------------------------------------------

uint32_t CObjectUndoContain::NewId(uint8_t type) {
    // The counter advances even if the id is never used, so an id handed out is not given again
    // until the counter passes its limit.
    const auto found = m_counters.find(type);
    const uint32_t counter = found == m_counters.end() ? 1 : found->second + 1;
    m_counters[type] = counter;
    if (counter <= kMaxCounter) return makeObjectId(type, counter);

    // Past the limit the counter would repeat ids in use: look for a free one,
    // going on from where the last search stopped.
    ShowPrompt(201, "错误：同类构件累计数目已超过了设计极限，软件不能继续运行!");
    // After the limit the stored value is kMaxCounter plus the last candidate, so the next call
    // starts one past that candidate. If the candidate was kMaxCounter itself, the search starts
    // again at 1.
    uint32_t start = counter - kMaxCounter;
    if (start > kMaxCounter) start = 1;
    for (uint32_t i = 0; i < kMaxCounter; ++i) {
        const uint32_t candidate = (start - 1 + i) % kMaxCounter + 1;
        const uint32_t id = makeObjectId(type, candidate);
        if (m_index.count(id) == 0) {
            m_counters[type] = kMaxCounter + candidate;
            return id;
        }
    }
    // Every counter value of this type is taken; 0 tells the caller that there is no id.
    return 0;
}

// The container takes over the object. With group state 0 or 1, a layer created on the way lands
// in the same step as the object, so one undo removes both.
int CObjectUndoContain::AddWithUndo(CGouJian* object) {
    if (object == nullptr) return 0;
    const uint8_t type = object->GetType();
    const uint32_t counter = object->m_nId & 0xFFFFFFu;
    const auto found = m_counters.find(type);
    // Objects may arrive with an id already set. Raising the counter keeps NewId clear of it:
    // after adding counter 40, the next id uses 41.
    if (found == m_counters.end() || found->second < counter) m_counters[type] = counter;
    AddObject(object);
    Record(CUndoObject::kAdded, object);
    // Ends the recursion through AddLayer, which adds its layer with this same method.
    if (type == CGouJian::kLayerType) return 1;
    CGouJianLayer* layer = FindLayer(object->m_strLayerName);
    // If no id is left for a layer, the link stays null and the object counts as visible.
    if (layer == nullptr) layer = AddLayer(object->m_strLayerName);
    object->m_pLayer = layer;
    return 1;
}

// The object stays alive after RemoveObject because the record holds it, so its type and layer
// name can still be read. The layer test must come after the removal, or the object itself would
// keep its layer in use. Undo runs backwards and so brings back the layer before the object that
// points to it.
int CObjectUndoContain::DeleteWithUndo(uint32_t id) {
    CGouJian* object = FindById(id);
    if (object == nullptr) return 0;
    Record(CUndoObject::kRemoved, object);
    RemoveObject(object);
    if (object->GetType() != CGouJian::kLayerType && IsLayerUsed(object->m_strLayerName) == 0)
        DeleteLayer(object->m_strLayerName);
    return 1;
}

// Takes the object only if the index holds this very pointer under its id, and leaves its layer in
// place even when nothing uses it any more.
int CObjectUndoContain::DeleteObjectWithUndo(CGouJian* object) {
    if (object == nullptr || FindById(object->m_nId) != object) return 0;
    Record(CUndoObject::kRemoved, object);
    RemoveObject(object);
    return 1;
}

CGouJian* CObjectUndoContain::FindById(uint32_t id) const {
    const auto found = m_index.find(id);
    return found != m_index.end() ? found->second : nullptr;
}

int CObjectUndoContain::AddObject(CGouJian* object) {
    if (object == nullptr) return 0;
    m_bModified = 1;
    m_objects.push_back(object);
    // A second object with the same id replaces the first in the index, while both stay in the
    // list.
    m_index[object->m_nId] = object;
    return 1;
}

// Takes the object out without deleting it; the caller or a record must already hold it.
int CObjectUndoContain::RemoveObject(CGouJian* object) {
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found == m_objects.end()) return 0;
    m_bModified = 1;
    m_objects.erase(found);
    const auto indexed = m_index.find(object->m_nId);
    // The entry may by now belong to another object with the same id, which must stay findable.
    if (indexed != m_index.end() && indexed->second == object) m_index.erase(indexed);
    return 1;
}

int CObjectUndoContain::RemoveById(uint32_t id) {
    CGouJian* object = FindById(id);
    return object != nullptr ? RemoveObject(object) : 0;
}

CFRect& CObjectUndoContain::GetViewExtents(CFRect& out, const CFCoor& view) {
    // With no object to measure, the answer is the unit square. The first extents replace it
    // instead of being united with it, so it never enlarges a real result.
    out = CFRect(0.0f, 0.0f, 1.0f, 1.0f);
    bool first = true;
    for (CGouJian* object : m_objects) {
        if (object->m_nState == 2) continue;
        CFRect extents;
        object->GetViewExtents(extents, view);
        out = first ? extents : (out | extents);
        first = false;
    }
    return out;
}

int CObjectUndoContain::MergeInto(DXF* target) {
    if (target == nullptr) return 1;
    for (CGouJian* object : m_objects) {
        // State 2 gives no drawing and is left out. Visibility is not tested, so objects on a
        // layer that is off are merged too.
        if (const CDXF_3D* drawing = object->GetDrawing())
            target->MergeDrawing(*drawing, nullptr, nullptr, nullptr);
    }
    return 1;
}

// ---- layers -----------------------------------------------------------------------------

std::string CObjectUndoContain::LayerKey(const std::string& name) {
    // The same cut as in SetName, so that a name longer than 29 bytes still finds the layer that
    // was stored under its shortened form.
    return platform::cutGbk(name, CGouJianLayer::kNameBytes - 1);
}

CGouJianLayer* CObjectUndoContain::FindLayer(const std::string& name) const {
    const std::string key = LayerKey(name);
    for (CGouJian* object : m_objects) {
        CGouJianLayer* layer = asLayer(object);
        if (layer != nullptr && key == layer->m_szName) return layer;
    }
    return nullptr;
}

CGouJianLayer* CObjectUndoContain::AddLayer(const std::string& name) {
    if (CGouJianLayer* existing = FindLayer(name)) return existing;
    const uint32_t id = NewId(CGouJian::kLayerType);
    if (id == 0) return nullptr;
    auto* layer = new CGouJianLayer;
    layer->m_nId = id;
    layer->SetName(name);
    // Set here because AddWithUndo returns before linking when the object is a layer.
    layer->m_pLayer = layer;
    AddWithUndo(layer);
    return layer;
}

int CObjectUndoContain::DeleteLayer(const std::string& name) {
    CGouJianLayer* layer = FindLayer(name);
    if (layer == nullptr || IsLayerUsed(name) != 0) return 0;
    Record(CUndoObject::kRemoved, layer);
    RemoveObject(layer);
    return 1;
}

int CObjectUndoContain::IsLayerUsed(const std::string& name) const {
    const std::string key = LayerKey(name);
    for (CGouJian* object : m_objects) {
        // A layer points to itself, so without the type test it would count as its own user and
        // could never be deleted.
        if (object->GetType() == CGouJian::kLayerType || object->m_pLayer == nullptr) continue;
        if (key == object->m_pLayer->m_szName) return 1;
    }
    return 0;
}

// Appends without clearing the vector. Layer "0" goes to the very front, the others follow in
// container order.
int CObjectUndoContain::ListLayers(std::vector<CGouJianLayer*>& layers) const {
    for (CGouJian* object : m_objects) {
        CGouJianLayer* layer = asLayer(object);
        if (layer == nullptr) continue;
        if (std::strcmp(layer->m_szName, "0") == 0)
            layers.insert(layers.begin(), layer);
        else
            layers.push_back(layer);
    }
    return 1;
}

// ---- recording ----------------------------------------------------------------------------

void CObjectUndoContain::FreeRecord(RecordList::iterator record) {
    // Both positions must leave the record before it is erased, since an iterator to an erased
    // element is invalid.
    if (record == m_current) m_current = m_records.end();
    if (record == m_redo) m_redo = m_records.end();
    (*record)->FreeObject();
    m_records.erase(record);
}

void CObjectUndoContain::DropOldestStep() {
    if (m_records.empty()) return;
    // The number is copied because the front record is freed inside the loop.
    const uint32_t step = m_records.front()->m_nStep;
    while (!m_records.empty() && m_records.front()->m_nStep == step) FreeRecord(m_records.begin());
}

// Freeing an undone addition also deletes its object, which no redo can bring back from then on.
// With m_current at the end and records present, everything has been undone and the whole list
// goes.
void CObjectUndoContain::DropUndoneRecords() {
    if (m_current != m_records.end()) {
        while (std::prev(m_records.end()) != m_current) FreeRecord(std::prev(m_records.end()));
    } else if (!m_records.empty()) {
        while (!m_records.empty()) FreeRecord(m_records.begin());
        // The list is empty now, so numbering can start over: the record about to be added gets
        // step 0, and the count of 1 stands for its step.
        m_nStepCounter = 0;
        m_nDoneSteps = 1;
    }
    m_redo = m_records.end();
}

void CObjectUndoContain::Record(int32_t action, CGouJian* object) {
    // Read before the state changes. In state 0 the first record opens a step and sets the state
    // to 1, so later records join that step until the state is set to something else; in any state
    // other than 0 and 1 each record opens its own step.
    const bool opensStep = m_nGroupState != 1;
    if (m_nGroupState == 0) m_nGroupState = 1;
    if (opensStep) {
        ++m_nStepCounter;
        ++m_nDoneSteps;
        // A limit lowered below the steps held trims down to it too.
        while (m_nUndoLimit > 0 && m_nDoneSteps >= m_nUndoLimit && !m_records.empty()) {
            --m_nDoneSteps;
            DropOldestStep();
        }
    }
    // Must come before the new record is appended, since afterwards m_current is the last record
    // and the undone ones would sit before it as if done.
    DropUndoneRecords();
    m_records.push_back(std::make_unique<CUndoObject>(m_nStepCounter, action, object));
    m_current = std::prev(m_records.end());
    m_redo = m_records.end();
    m_bCanUndo = 1;
    m_bCanRedo = 0;
}

// ---- undo and redo ---------------------------------------------------------------------------

void CObjectUndoContain::InvalidateObject(CGouJian* object, QWidget* window, const CFCoor& view) {
    // Without a window the undo still works on the objects; only the repaint is left out.
    if (window == nullptr) return;
    CFRect extents;
    object->GetViewExtents(extents, view);
    CFCoor::RECT device;
    view.ViewRectToScreen(extents, device);
    // The conversion may swap top and bottom or left and right, so the corners are sorted before
    // the rectangle is widened by 3 on each side.
    const QRect area = QRect(QPoint(std::min(device.left, device.right), std::min(device.top, device.bottom)),
                             QPoint(std::max(device.left, device.right), std::max(device.top, device.bottom)))
                           .adjusted(-3, -3, 3, 3);
    window->update(area);
}

// An object that is no longer where its record left it (the caller took it
// out or replaced it) is forgotten by the record, which then owns nothing.
bool CObjectUndoContain::TakeOutRecorded(CUndoObject& record, QWidget* window, const CFCoor& view) {
    CGouJian* object = record.m_pObject;
    if (object == nullptr) return false;
    if (FindById(object->m_nId) != object) {
        record.m_pObject = nullptr;
        return false;
    }
    InvalidateObject(object, window, view);
    RemoveObject(object);
    return true;
}

bool CObjectUndoContain::PutBackRecorded(CUndoObject& record, QWidget* window, const CFCoor& view) {
    CGouJian* object = record.m_pObject;
    if (object == nullptr) return false;
    // If the holder is the object itself, it is already back and must not be deleted; the record
    // merely forgets it.
    if (CGouJian* holder = FindById(object->m_nId)) {
        // The id was given to another object meanwhile: the record's object,
        // which it owned, cannot come back.
        if (holder != object) delete object;
        record.m_pObject = nullptr;
        return false;
    }
    // AddObject makes no new record. The object goes to the end of the list, not to its former
    // place, and its layer link is still the one it had.
    AddObject(object);
    InvalidateObject(object, window, view);
    return true;
}

// Walks back from m_current over all records of its step. With steps 1, 2, 2 the first call undoes
// both records of step 2 and leaves m_current on step 1; the second call reaches the front.
void CObjectUndoContain::Undo(QWidget* window, const CFCoor& view) {
    if (m_bCanUndo == 0 || m_current == m_records.end()) return;
    const uint32_t step = (*m_current)->m_nStep;
    auto record = m_current;
    auto first = record;
    while (true) {
        CUndoObject& undone = **record;
        // The state changes together with the object's place, because FreeObject derives the
        // ownership from it.
        undone.m_nState = CUndoObject::kUndone;
        if (undone.m_nAction == CUndoObject::kAdded)
            TakeOutRecorded(undone, window, view);
        else
            PutBackRecorded(undone, window, view);
        first = record;
        if (record == m_records.begin() || (*std::prev(record))->m_nStep != step) break;
        --record;
    }
    // When the front was reached, no record is done and both positions are at the end; m_bCanRedo
    // then tells Redo to begin at the front.
    m_current = first == m_records.begin() ? m_records.end() : std::prev(first);
    m_redo = m_current == m_records.end() ? m_records.end() : first;
    if (m_current == m_records.end()) m_bCanUndo = 0;
    m_bCanRedo = 1;
    --m_nDoneSteps;
}

void CObjectUndoContain::Redo(QWidget* window, const CFCoor& view) {
    if (m_bCanRedo == 0) return;
    // The end position has two meanings: everything undone, or nothing left to redo. The flag
    // tested above rules out the second.
    auto record = m_redo == m_records.end() ? m_records.begin() : m_redo;
    if (record == m_records.end()) {
        m_bCanRedo = 0;
        return;
    }
    const uint32_t step = (*record)->m_nStep;
    auto last = record;
    // Goes forward in the order of recording, the reverse of Undo, and stops at the first record
    // of the next step.
    for (; record != m_records.end() && (*record)->m_nStep == step; ++record) {
        CUndoObject& redone = **record;
        redone.m_nState = CUndoObject::kDone;
        if (redone.m_nAction == CUndoObject::kAdded)
            PutBackRecorded(redone, window, view);
        else
            TakeOutRecorded(redone, window, view);
        last = record;
    }
    m_redo = record;
    m_current = last;
    if (m_redo == m_records.end()) m_bCanRedo = 0;
    m_bCanUndo = 1;
    ++m_nDoneSteps;
}

// Objects held only by records are deleted, those in the container stay. The id counters are kept,
// so numbering goes on from where it was.
void CObjectUndoContain::ResetUndo() {
    m_nUndoLimit = kDefaultUndoLimit;
    m_current = m_records.end();
    m_redo = m_records.end();
    m_nGroupState = 0;
    m_nStepCounter = 0;
    m_nDoneSteps = 0;
    m_bCanUndo = 0;
    m_bCanRedo = 0;
    while (!m_records.empty()) FreeRecord(m_records.begin());
}

}  // namespace drawing
