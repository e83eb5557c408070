#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One list of transfer jobs of CBqsFtp (and, as CBqsCSCFiles, of
// CBqsCloudStorage): pairs of a first and a second name in the order they
// were added, and a done flag set when the last batch of the list succeeded.
// The list exists so that a failed batch can be reported pair by pair.
class LINKRELAY_API FtpFileList {
public:
    // Appends the pair; after a successful batch (done flag set) the list is
    // cleared first, so a new batch starts.
    void Add(const std::string& first, const std::string& second);
    // Empties the list and clears the done flag.
    void Clear();
    // Marks the list's batch as succeeded.
    void SetDone() { m_nDone = 1; }

    int32_t GetSize() const { return static_cast<int32_t>(m_first.size()); }
    const std::vector<std::string>& GetFirst() const { return m_first; }
    const std::vector<std::string>& GetSecond() const { return m_second; }
    int32_t IsDone() const { return m_nDone; }

    // The report of a batch of kind `kind` ("FtpUp", "CSCDown", ...) whose
    // component finished `done` files; `outcome` answers the outcome of a
    // first name (1: transferred). One pair: "<kind> Fail:  <second>(<first>)"
    // unless its outcome is 1. More pairs: nothing when `done` covers them
    // all, else "<kind> <n> Files FAIL\n" and a line "\t\t\t<i> <second>(<first>)\n"
    // per pair whose outcome is not 1, numbered from 1. Empty: nothing to report.
    std::string FailureReport(const std::string& kind, int32_t done,
                              const std::function<int32_t(const std::string&)>& outcome) const;

private:
    std::vector<std::string> m_first;
    std::vector<std::string> m_second;
    int32_t m_nDone = 0;
};

// The three job lists of a transfer object, by kind of job.
class LINKRELAY_API FtpFileLists {
public:
    enum Kind { kUpload = 0, kDownload = 1, kCopy = 2 };

    FtpFileList& Of(Kind kind) { return m_lists[kind]; }
    // Empties all three.
    void Clear();

private:
    FtpFileList m_lists[3];
};
