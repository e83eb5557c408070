#include "database/RkGsUnreadFiles.h"

#include <algorithm>
#include <mutex>

namespace {

struct Notes {
    std::mutex lock;
    std::vector<RkGsUnreadFiles::Note> list;
};

Notes& notes() {
    static Notes kept;
    return kept;
}

}  // namespace

void RkGsUnreadFiles::note(const std::wstring& path, const std::wstring& reason) {
    Notes& kept = notes();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.list.size() >= kMaxNotes) return;
    const bool known = std::any_of(kept.list.begin(), kept.list.end(), [&](const Note& n) { return n.path == path; });
    if (!known) kept.list.push_back({path, reason});
}

std::vector<RkGsUnreadFiles::Note> RkGsUnreadFiles::take() {
    Notes& kept = notes();
    std::lock_guard<std::mutex> guard(kept.lock);
    std::vector<Note> taken;
    taken.swap(kept.list);
    return taken;
}
