/*
 * Edits a list of owned time axes through a current axis, action and frame, tells observers about
 * it, and files the list. An editing call checks that its current object exists, hands the work to
 * it and passes a notification kind to notify(), which announces it or stores its bit until
 * CommitTransaction. The current objects are plain pointers into axes owned elsewhere in the
 * manager, so the removals of axes, actions and list-indexed frames first move the selection to
 * the defaults if it would be deleted. Save and Open share one filer, and both go through the
 * record methods at the end.
 */
#include "modules/timeaxis/HvSceneManager.h"

#include "database/KtLogger.h"
#include "database/filer/HvbFileWriter.h"
#include "database/filer/RkDbHvbFiler.h"
#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "modules/timeaxis/TimeAxisSupport.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

HVRX_DEFINE_CONCRETE_CLASS(HvSceneManager, HvTimeAxisObSubject, 1)

namespace {

// The least bytes of a time-axis record: version, type, action count, two
// flags, name and list length.
constexpr int64_t kMinTimeAxisRecordBytes = 2 + 2 * chronotrack::kMinStringBytes + 4 + 2 + 4;

// Goes through UTF-8 text to reach a path. A null pointer counts as empty text, since the
// conversion needs some string to work on.
std::filesystem::path animationFilePath(const wchar_t* path) {
    return platform::pathFromText(platform::wideToUtf8(path ? path : L""));
}

// Folds only A to Z, by adding 32: 'W' (87) becomes 'w' (119), so "Walk" equals "walk". Other
// letters must match exactly, so "Ä" and "ä" differ. The length test comes first because the loop
// indexes both texts by the length of `a`.
bool sameNameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z') x += L'a' - L'A';
        if (y >= L'A' && y <= L'Z') y += L'a' - L'A';
        if (x != y) return false;
    }
    return true;
}

// Reports an animation file that was not saved or not read to the system log.
void logAnimationFileFailure(const wchar_t* what, const wchar_t* path, Vand::ErrorStatus status) {
    // Save and Open also log the null path they have just refused, so a null is replaced by empty
    // text here.
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, "HvSceneManager", L"%s %s: %d", what,
                                  path ? path : L"", static_cast<int>(status));
}

}  // namespace

HvSceneManager::HvSceneManager()
    : mDefaultAxis(std::make_unique<HvTimeAxis>()), mFiler(std::make_unique<RkDbHvbFiler>()),
      mCaptureFolder(platform::tempFolder() / "Chronotrack") {
    // The manager keeps a plain pointer and never deletes this action itself; the default axis
    // holds it. Neither object enters mTimeAxes, so a new manager reports 0 axes although a
    // current axis and action exist.
    mDefaultAction = new HvAction();
    mDefaultAxis->Insert(mDefaultAction);
    mCurrentAxis = mDefaultAxis.get();
    mCurrentAction = mDefaultAction;
}

HvSceneManager::~HvSceneManager() {
    // The playback thread uses the axes and the play lists: end it first.
    if (mPlaying) Stop();
    // Needed even when mPlaying is already false: playback clears that flag before its thread has
    // ended, and destroying a std::thread that is still joinable terminates the program. For the
    // same reason the manager must not be destroyed on the playback thread.
    WaitForPlayback();
}

// ---- Selection

bool HvSceneManager::holdsSelection(const HvAction* action) const {
    // A null action holds nothing. Otherwise the frame is looked up separately, because
    // SetCurrentAction leaves the current frame alone and that frame may still belong to another
    // action.
    if (!action) return false;
    return action == mCurrentAction || (mCurrentFrame && action->GetFrameIndex(mCurrentFrame) >= 0);
}

// All three pointers are tested because they can lie in different axes: SetCurrentTimeAxis changes
// the axis but keeps the current action and frame. An axis that is not current can therefore still
// hold the current action.
bool HvSceneManager::holdsSelection(const HvTimeAxis* axis) const {
    if (!axis) return false;
    return axis == mCurrentAxis || axis->HoldsAction(mCurrentAction) || axis->HoldsFrame(mCurrentFrame);
}

// Must run while the current objects still exist, since it clears their marks before replacing the
// pointers. The action becomes null if the default action has been removed earlier; callers test
// for that.
void HvSceneManager::selectDefaults() {
    if (mCurrentAxis) mCurrentAxis->SetCurrent(false);
    if (mCurrentAction) mCurrentAction->SetCurrent(false);
    if (mCurrentFrame) mCurrentFrame->SetCurrent(false);
    mCurrentAxis = mDefaultAxis.get();
    mCurrentAction = mDefaultAction;
    mCurrentFrame = nullptr;
}

// Called after a removal, when the default action may already be gone. It compares pointers
// without reading through them. Once both pointers are null, the frame operations answer null,
// false or -1 until another action is chosen.
void HvSceneManager::checkDefaultAction() {
    if (!mDefaultAction || mDefaultAxis->HoldsAction(mDefaultAction)) return;
    if (mCurrentAction == mDefaultAction) mCurrentAction = nullptr;
    mDefaultAction = nullptr;
}

// In a transaction only the bit is kept, so ten edits of one kind lead to a single entry: 64 and
// 16 collect as 80, however often each came. The axis is not stored; the commit passes the one
// that is current by then.
void HvSceneManager::notify(CommandType kind) {
    if (mInTransaction) mPendingNotifications |= static_cast<uint32_t>(kind);
    else NotifyOb(kind, mCurrentAxis);
}

// ---- Time axes

bool HvSceneManager::AddTimeAxis(HvTimeAxis* axis) {
    // An axis the manager owns already would be deleted twice.
    if (!axis || axis == mDefaultAxis.get()) return false;
    // Ownership is recognised by address. A false result takes nothing over, so a refused new axis
    // stays with the caller.
    for (const auto& held : mTimeAxes) {
        if (held.get() == axis) return false;
    }
    mTimeAxes.emplace_back(axis);
    notify(kCommandStructureChanged);
    return true;
}

bool HvSceneManager::RemoveTimeAxis(int index) {
    if (index < 0 || index >= GetTimeAxisSize()) return false;
    // The selection moves before the erase, because erasing deletes the axis and with it what the
    // current pointers refer to.
    if (holdsSelection(mTimeAxes[static_cast<size_t>(index)].get())) selectDefaults();
    mTimeAxes.erase(mTimeAxes.begin() + index);
    notify(kCommandStructureChanged);
    return true;
}

bool HvSceneManager::RemoveAllTimeAxis() {
    for (const auto& axis : mTimeAxes) {
        // One hit is enough: after selectDefaults the selection lies in the default axis, which is
        // not in this list. If no axis holds it, the selection stays as it was.
        if (holdsSelection(axis.get())) {
            selectDefaults();
            break;
        }
    }
    mTimeAxes.clear();
    notify(kCommandStructureChanged);
    return true;
}

void HvSceneManager::SwapTimeAxis(int i, int j) {
    if (i < 0 || j < 0 || i >= GetTimeAxisSize() || j >= GetTimeAxisSize()) return;
    // Only the owning pointers change places, so the current axis stays valid and current. Order
    // matters to playback, which is prepared from the first axis of the list.
    std::swap(mTimeAxes[static_cast<size_t>(i)], mTimeAxes[static_cast<size_t>(j)]);
    notify(kCommandStructureChanged);
}

void HvSceneManager::SetCurrentTimeAxis(int index) {
    if (index < 0 || index >= GetTimeAxisSize()) return;
    // The old mark is cleared before the new one is set. In the reverse order, choosing the axis
    // that is already current would leave it unmarked.
    if (mCurrentAxis) mCurrentAxis->SetCurrent(false);
    mCurrentAxisIndex = index;
    mCurrentAxis = mTimeAxes[static_cast<size_t>(index)].get();
    mCurrentAxis->SetCurrent(true);
    notify(kCommandStateChanged);
}

HvTimeAxis* HvSceneManager::GetTimeAxis(int index) const {
    if (index < 0 || index >= GetTimeAxisSize()) return nullptr;
    return mTimeAxes[static_cast<size_t>(index)].get();
}

// ---- Actions

bool HvSceneManager::AddAction(HvAction* action) {
    if (!mCurrentAxis) return false;
    const bool added = mCurrentAxis->Insert(action);
    // Sent whatever Insert answered, so an observer that hears 32 should read the state again
    // rather than assume an action was added.
    notify(kCommandStructureChanged);
    return added;
}

bool HvSceneManager::InsertAction(HvAction* action, int index) {
    if (!mCurrentAxis) return false;
    const bool inserted = mCurrentAxis->InsertAt(action, index);
    notify(kCommandStructureChanged);
    return inserted;
}

bool HvSceneManager::RemoveAction(int index) {
    // Kept in a local because selectDefaults may switch mCurrentAxis to the default axis. Removing
    // through the member afterwards would take the action at `index` from the wrong axis.
    HvTimeAxis* axis = mCurrentAxis;
    if (!axis) return false;
    if (holdsSelection(axis->GetAction(index))) selectDefaults();
    const bool removed = axis->Remove(index);
    checkDefaultAction();
    notify(kCommandStructureChanged);
    return removed;
}

bool HvSceneManager::RemoveAllAction() {
    HvTimeAxis* axis = mCurrentAxis;
    if (!axis) return false;
    // If this is the default axis, the defaults chosen here are themselves about to be removed;
    // checkDefaultAction then clears them after RemoveAll.
    if (axis->HoldsAction(mCurrentAction) || axis->HoldsFrame(mCurrentFrame)) selectDefaults();
    const bool removed = axis->RemoveAll();
    checkDefaultAction();
    notify(kCommandStructureChanged);
    return removed;
}

void HvSceneManager::SwapAction(int i, int j) {
    if (!mCurrentAxis) return;
    mCurrentAxis->Swap(i, j);
    notify(kCommandStructureChanged);
}

int HvSceneManager::GetActionSize() const { return mCurrentAxis ? mCurrentAxis->GetSize() : 0; }

void HvSceneManager::SetCurrentAction(int index) {
    if (!mCurrentAxis) return;
    if (mCurrentAction) mCurrentAction->SetCurrent(false);
    mCurrentAction = mCurrentAxis->GetAction(index);
    if (mCurrentAction) mCurrentAction->SetCurrent(true);
    notify(kCommandStateChanged);
}

int HvSceneManager::GetActionIndex(const wchar_t* name) const {
    // The null test must precede the comparison, which builds a string view from `name` and cannot
    // do so from null.
    if (!mCurrentAxis || !name) return -1;
    for (int i = 0; i < mCurrentAxis->GetSize(); ++i) {
        const HvAction* action = mCurrentAxis->GetAction(i);
        if (action && sameNameIgnoringAsciiCase(action->GetName(), name)) return i;
    }
    return -1;
}

bool HvSceneManager::BindDefaultID(const HvDbObjectIdArray& ids, int index) {
    return mCurrentAxis && mCurrentAxis->BindActionDefault(ids, index);
}

void HvSceneManager::LockAction(bool lock) {
    if (!mCurrentAction) return;
    mCurrentAction->Lock(lock);
    notify(kCommandStateChanged);
}

bool HvSceneManager::IsActionLock() const { return mCurrentAction && mCurrentAction->IsLock(); }

void HvSceneManager::ActionVisible(bool visible) {
    if (!mCurrentAction) return;
    mCurrentAction->Visible(visible);
    notify(kCommandStateChanged);
}

void HvSceneManager::LockAction_All(bool lock) {
    if (!mCurrentAxis) return;
    for (int i = 0; i < mCurrentAxis->GetSize(); ++i) {
        if (HvAction* action = mCurrentAxis->GetAction(i)) action->Lock(lock);
    }
    // Does not use notify(), which would name the current axis; null stands for a change to more
    // than one action. The distinction is lost in a transaction, where the commit names the
    // current axis.
    if (mInTransaction) mPendingNotifications |= kCommandStateChanged;
    else NotifyOb(kCommandStateChanged, nullptr);
}

void HvSceneManager::ActionVisible_All(bool visible) {
    if (!mCurrentAxis) return;
    for (int i = 0; i < mCurrentAxis->GetSize(); ++i) {
        if (HvAction* action = mCurrentAxis->GetAction(i)) action->Visible(visible);
    }
    if (mInTransaction) mPendingNotifications |= kCommandStateChanged;
    else NotifyOb(kCommandStateChanged, nullptr);
}

// ---- Frames

HvFrame* HvSceneManager::InsertCrucialFrame(int pos) {
    if (!mCurrentAction) return nullptr;
    HvFrame* frame = mCurrentAction->InsertCrucial(pos);
    notify(kCommandStructureChanged);
    return frame;
}

HvFrame* HvSceneManager::InsertBlankFrame(int pos) {
    if (!mCurrentAction) return nullptr;
    HvFrame* frame = mCurrentAction->InsertBlank(pos);
    notify(kCommandStructureChanged);
    return frame;
}

bool HvSceneManager::ChangeFrameLength(int pos, int start, int end) {
    if (!mCurrentAction) return false;
    const bool changed = mCurrentAction->ChangeFrameLength(pos, start, end);
    notify(kCommandStructureChanged);
    return changed;
}

bool HvSceneManager::MoveFrame(int from, int to) {
    if (!mCurrentAction) return false;
    const bool moved = mCurrentAction->MoveFrame(from, to);
    notify(kCommandStructureChanged);
    return moved;
}

bool HvSceneManager::BindFrameData(int pos, const HvDbObjectIdArray& ids, bool visible, bool wink,
                                   int transparency) {
    if (!mCurrentAction) return false;
    const bool bound = mCurrentAction->BindFrameData(pos, ids, visible, wink, transparency);
    notify(kCommandStructureChanged);
    return bound;
}

bool HvSceneManager::RemoveFrame(int index) {
    // Held in a local for the same reason as the axis in RemoveAction: selectDefaults replaces
    // mCurrentAction before the removal.
    HvAction* action = mCurrentAction;
    if (!action) return false;
    HvFrame* frame = action->GetFrameByIndex(index);
    // Without the first test, a null lookup while no frame is current would compare equal and
    // reset the axis and action needlessly.
    if (frame && frame == mCurrentFrame) selectDefaults();
    const bool removed = action->Remove(index);
    notify(kCommandStructureChanged);
    return removed;
}

bool HvSceneManager::RemoveSingleFrame(int pos) {
    if (!mCurrentAction) return false;
    const bool removed = mCurrentAction->RemoveSingleFrame(pos);
    notify(kCommandStructureChanged);
    return removed;
}

HvFrame* HvSceneManager::GetFrame(int pos) const { return mCurrentAction ? mCurrentAction->GetFrame(pos) : nullptr; }

HvFrame* HvSceneManager::GetFrameByIndex(int index) const {
    return mCurrentAction ? mCurrentAction->GetFrameByIndex(index) : nullptr;
}

bool HvSceneManager::GetCrucialFrame(int pos, HvFrame*& before, HvFrame*& after) const {
    // Without a current action `before` and `after` are not written, so callers should look at
    // them only after a true result.
    return mCurrentAction && mCurrentAction->GetCrucialFrame(pos, before, after);
}

int HvSceneManager::GetFrameSize() const { return mCurrentAction ? mCurrentAction->GetSize() : -1; }

void HvSceneManager::SetCurrentFrame(int pos) {
    if (!mCurrentAction) return;
    if (mCurrentFrame) mCurrentFrame->SetCurrent(false);
    mCurrentFrame = mCurrentAction->GetFrame(pos);
    // Stored even when no frame lies at `pos`, so the position can point at an empty place while
    // the current frame is null.
    mCurrentPos = static_cast<uint32_t>(pos);
    if (mCurrentFrame) mCurrentFrame->SetCurrent(true);
    notify(kCommandStateChanged);
    notify(kCommandFrameChanged);
}

// ---- Observers and transactions

void HvSceneManager::RegisterOb(HvTimeAxisOb* observer) { mObservers.push_back(observer); }

void HvSceneManager::RemoveOb(HvTimeAxisOb* observer) {
    if (!observer) return;
    for (auto it = mObservers.begin(); it != mObservers.end(); ++it) {
        if (*it == observer) {
            // Erasing invalidates the iterator, so the search ends here. An observer registered
            // twice needs two calls to be gone.
            mObservers.erase(it);
            return;
        }
    }
}

void HvSceneManager::NotifyOb(CommandType kind, RkDbEntity* entity) {
    // A copy: an observer may register or remove observers while it hears.
    const std::vector<HvTimeAxisOb*> observers = mObservers;
    // An observer removed during this round is still called in it, so it must stay alive until the
    // round ends.
    for (HvTimeAxisOb* observer : observers) {
        if (observer) observer->Update(kind, entity);
    }
}

// A flag, not a counter: after two begins the first commit ends the transaction, and later edits
// are announced at once.
void HvSceneManager::BeginTransaction() { mInTransaction = true; }

void HvSceneManager::CommitTransaction() {
    mInTransaction = false;
    // The set is emptied and the flag cleared before anyone is called, so an edit made by an
    // observer is announced directly, and a transaction it begins starts from an empty set.
    const uint32_t pending = mPendingNotifications;
    mPendingNotifications = 0;
    if (pending == 0) return;
    // With 80 pending, observers hear 64 and then 16, whatever order the edits came in. With 31
    // they hear 16 and then 32, and the return skips the single 1, 2, 4 and 8.
    if (pending & kCommandStateChanged) NotifyOb(kCommandStateChanged, mCurrentAxis);
    if (pending & kCommandFrameChanged) NotifyOb(kCommandFrameChanged, mCurrentAxis);
    if (pending & kCommandFramePlayed) NotifyOb(kCommandFramePlayed, nullptr);
    // 32 alone, or 1, 2, 4, 8 and 16 together.
    if (pending == kCommandStructureChanged || pending == 31) {
        NotifyOb(kCommandStructureChanged, mCurrentAxis);
        return;
    }
    for (CommandType bit : {kCommandType1, kCommandType2, kCommandType4, kCommandType8}) {
        if (pending & static_cast<uint32_t>(bit)) NotifyOb(bit, mCurrentAxis);
    }
}

void HvSceneManager::RecoverOriginState() {
    if (!mCurrentAxis) return;
    mCurrentAxis->RecoverOriginState();
    notify(kCommandStateChanged);
}

// ---- Animation file

Vand::ErrorStatus HvSceneManager::Save(const wchar_t* path) {
    const Vand::ErrorStatus status = writeAnimationFile(path);
    if (status != Vand::eOk) logAnimationFileFailure(L"animation file not saved", path, status);
    return status;
}

Vand::ErrorStatus HvSceneManager::writeAnimationFile(const wchar_t* path) {
    if (!path || !*path) return Vand::eCannotOpenFile;
    // The header goes first because reading checks it before anything else. A failure inside the
    // record only makes the callback answer false, so the caller sees eCannotOpenFile whatever the
    // record's own status was.
    const bool written = writeHvbFileReplacing(*mFiler, animationFilePath(path), [this](RkDbHvbFiler& filer) {
        filer.writeString(kFileHeader);
        return fileOut(&filer) == Vand::eOk;
    });
    return written ? Vand::eOk : Vand::eCannotOpenFile;
}

Vand::ErrorStatus HvSceneManager::Open(const wchar_t* path) {
    const Vand::ErrorStatus status = readAnimationFile(path);
    if (status != Vand::eOk) logAnimationFileFailure(L"animation file not read", path, status);
    return status;
}

Vand::ErrorStatus HvSceneManager::readAnimationFile(const wchar_t* path) {
    if (!path || !*path) return Vand::eCannotOpenFile;
    // The "e" asks for close-on-exec, so a child process started meanwhile does not inherit the
    // open file.
    FILE* file = std::fopen(animationFilePath(path).c_str(), "rbe");
    if (!file) return Vand::eCannotOpenFile;
    mFiler->controller()->mFile = file;
    mFiler->resetFilerStatus();
    std::wstring header;
    // Stands unless the header is read and matches exactly; only then does the record's own status
    // replace it.
    Vand::ErrorStatus status = Vand::eBadFileHeader;
    if (chronotrack::readBoundedText(mFiler.get(), chronotrack::kTypeTextRoom, header) && header == kFileHeader)
        status = fileIn(mFiler.get());
    // The filer outlives this call, so it must let go of the file before fclose. The second reset
    // keeps a failed read from carrying over to the filer's next use. No return lies between
    // opening and this point.
    mFiler->controller()->mFile = nullptr;
    mFiler->resetFilerStatus();
    std::fclose(file);
    return status;
}

// The order of start, count and axes must match fileInFields.
Vand::ErrorStatus HvSceneManager::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    chronotrack::writeRecordStart(filer, L"SceneManager");
    filer->writeInt32(GetTimeAxisSize());
    for (const auto& axis : mTimeAxes) {
        Vand::ErrorStatus status = axis->fileOut(filer);
        if (status != Vand::eOk) return status;
    }
    // The writes of the record start and the count are not checked one by one; their failure shows
    // up here, which is the only check when the list is empty.
    return filer->filerStatus();
}

Vand::ErrorStatus HvSceneManager::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    Vand::ErrorStatus status = chronotrack::readRecordStart(filer);
    if (status != Vand::eOk) return status;
    int32_t count = 0;
    // The count comes from the file, so it is read together with the least size of one axis record
    // and refused before any axis is created.
    if (!chronotrack::readRecordCount(filer, kMinTimeAxisRecordBytes, count)) return Vand::eInvalidInput;
    // Read aside first: a record that fails leaves the list as it was.
    std::vector<std::unique_ptr<HvTimeAxis>> read;
    for (int32_t i = 0; i < count; ++i) {
        auto axis = std::make_unique<HvTimeAxis>();
        status = axis->fileIn(filer);
        // With a count of 3 and a bad second record, the first axis is freed along with `read` and
        // mTimeAxes has not been touched.
        if (status != Vand::eOk) return status;
        read.push_back(std::move(axis));
    }
    // Appends behind the axes already present: 2 in the list and 3 in the file give 5, and the
    // current axis stays the same.
    for (auto& axis : read) mTimeAxes.push_back(std::move(axis));
    return Vand::eOk;
}
