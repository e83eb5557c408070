/*
 * Collects pairs of names for a batch and turns the outcome of each into a readable failure
 * report.
 */
#include "net/call/FtpFileList.h"

void FtpFileList::Add(const std::string& first, const std::string& second) {
    // A finished batch is dropped when the next one starts, so old pairs are not reported again.
    if (m_nDone == 1) Clear();
    m_first.push_back(first);
    m_second.push_back(second);
}

void FtpFileList::Clear() {
    m_first.clear();
    m_second.clear();
    m_nDone = 0;
}

std::string FtpFileList::FailureReport(const std::string& kind, int32_t done,
                                       const std::function<int32_t(const std::string&)>& outcome) const {
    const int64_t total = static_cast<int64_t>(m_first.size());
    // A single pair ignores `done` and relies on its outcome alone.
    if (total == 1) {
        if (outcome(m_first[0]) == 1) return {};
        return kind + " Fail:  " + m_second[0] + "(" + m_first[0] + ")";
    }
    // With 3 pairs, `done` 3 gives no report, while 2 or a negative status goes on to list the
    // failures.
    if (total - done < 1) return {};
    std::string report = kind + " " + std::to_string(total) + " Files FAIL\n";
    int failures = 0;
    for (std::size_t i = 0; i < m_first.size(); ++i) {
        if (outcome(m_first[i]) == 1) continue;
        report += "\t\t\t<" + std::to_string(++failures) + "> " + m_second[i] + "(" + m_first[i] + ")\n";
    }
    return report;
}

void FtpFileLists::Clear() {
    for (FtpFileList& list : m_lists) list.Clear();
}
