#pragma once

#include "FakeGraphics.h"

#include "platform/os/TextCodec.h"

#include <string>
#include <vector>

// The world a RecordingGsModel records into; a base so that it is made
// before the model and goes after it.
struct RecordingGsModelWorld {
    FakeGraphicsWorld mOwnWorld;
};

// A recording graphics model of the fake graphics objects with a world of
// its own, for the tests that hand a database a model directly.
class RecordingGsModel : private RecordingGsModelWorld, public FakeModel {
public:
    RecordingGsModel() : FakeModel(&mOwnWorld) {}

    // The calls since the last look, without the model's name: "onadd 8",
    // "entities 9 10", "objects", "starting", ...
    std::vector<std::string> takeCalls() {
        const std::wstring prefix = name + L" ";
        std::vector<std::string> calls;
        for (const std::wstring& call : mOwnWorld.take()) {
            const bool own = call.compare(0, prefix.size(), prefix) == 0;
            calls.push_back(platform::wideToUtf8(own ? call.substr(prefix.size()) : call));
        }
        return calls;
    }
};
