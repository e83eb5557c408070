#pragma once

#include <string>
#include <vector>

// One event reported by a test module (see StartupTestLog.h).
struct StartupEvent {
    std::wstring module;
    int event;
    std::wstring text;
    bool operator==(const StartupEvent& other) const {
        return module == other.module && event == other.event && text == other.text;
    }
};

// The events reported so far, in order.
std::vector<StartupEvent>& startupEvents();
