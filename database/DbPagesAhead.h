#pragma once

#include "database/MurovantexExport.h"

#include <cstddef>
#include <memory>

// Makes the memory pages of a few ranges resident on a thread of its own,
// ahead of the thread that is about to write them for the first time.
//
// A model read in slices binds hundreds of thousands of entities in one pass
// on the reading thread, appending each to lists given room for all of them
// beforehand; the first write to every fresh page of that room stops the
// reader while the kernel makes and clears the page (some 5 ms for 8 MiB
// here). The thread that inflated the records ahead is idle by then, so
// another processor can take the faults instead.
//
// Only the kernel touches the pages (madvise MADV_POPULATE_WRITE): what the
// memory holds never changes, so the ranges may be written, read or even
// given back by their owner while the thread runs, and no data is shared
// between the threads. Where the kernel has no such request, or the process
// may use a single processor, nothing is done and the writer takes the
// faults as before.
class MUROVANTEX_API DbPagesAhead {
public:
    DbPagesAhead();
    // Waits for the thread.
    ~DbPagesAhead();
    DbPagesAhead(const DbPagesAhead&) = delete;
    DbPagesAhead& operator=(const DbPagesAhead&) = delete;

    // A range of `bytes` bytes at `begin`, made resident by start().
    void add(const void* begin, size_t bytes);
    // Starts the thread on the ranges added, when they are worth it (a few
    // hundred KiB or more in all); the ranges are taken round in turn, a
    // stretch of each at a time, as a writer that appends to all of them
    // goes along. At most one start; later calls do nothing.
    void start();
    // Waits until the thread has ended (nothing when it did not start).
    void finish();

private:
    struct State;
    std::unique_ptr<State> mState;
};
