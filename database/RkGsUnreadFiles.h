#pragma once

#include "database/MurovantexExport.h"

#include <string>
#include <vector>

// The files that the graphics system could not read while it drew the
// model: model files that shapes name (missing, refused, too large, or
// damaged so that their reader gave up or threw), and the pictures those
// models name. The graphics system notes each file as it meets it; an open
// or import takes the notes made while it ran and tells the user about them
// in one message. Each path is kept once (the first reason wins), at most
// kMaxNotes of them. Any thread.
class MUROVANTEX_API RkGsUnreadFiles {
public:
    // The most files kept until the notes are taken.
    static constexpr size_t kMaxNotes = 1000;

    struct Note {
        std::wstring path;
        std::wstring reason;
    };

    // Notes that `path` could not be read, and why.
    static void note(const std::wstring& path, const std::wstring& reason);
    // The notes made since the last take, in the order they were made; they are forgotten.
    static std::vector<Note> take();
};
