#pragma once

// Helpers of the drawing-object tests: a component kind whose drawing and
// grip points a test sets, and a temporary C stream for the packed records.

#include "drawing/construction/CGouJian.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// A component that builds its drawing with `build` (counting the builds)
// and offers `grips` as its grip points.
class TestComponent : public drawing::CGouJian {
public:
    TestComponent() = default;
    explicit TestComponent(uint32_t id) { m_nId = id; }
    TestComponent(const TestComponent&) = default;

    int BuildDrawing(drawing::CDXF_3D* drawing) override {
        ++builds;
        if (build) build(*drawing);
        return 1;
    }
    std::unique_ptr<drawing::CGouJian> Clone() const override { return std::make_unique<TestComponent>(*this); }
    int GetGripPoints(drawing::CFPointArray& points) override {
        points.insert(points.end(), grips.begin(), grips.end());
        return int(grips.size());
    }

    std::function<void(drawing::CDXF_3D&)> build;
    drawing::CFPointArray grips;
    int builds = 0;
};

// A temporary file stream, closed (and removed) with the object.
class RecordStream {
public:
    RecordStream() : m_file(std::tmpfile()) {}
    ~RecordStream() {
        if (m_file != nullptr) std::fclose(m_file);
    }
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    FILE* file() const { return m_file; }
    // Every byte written so far; the position goes back to the start.
    std::string bytes() {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string all;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) all.append(buffer, n);
        std::rewind(m_file);
        return all;
    }
    // Replaces the content by `bytes`, positioned at the start.
    void load(const std::string& bytes) {
        std::fclose(m_file);
        m_file = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
        std::rewind(m_file);
    }

private:
    FILE* m_file;
};
