/*
 * Shared helpers that switch the global matrix form around a test and compare points or vectors
 * component by component. The form is process-wide state, so whatever sets it must put it back
 * before the next test runs.
 */
#pragma once

#include "geometry/RkGeContext.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <gtest/gtest.h>

#include <string>

// Sets the global matrix form for one test and restores it afterwards.
class ScopedMatrixForm {
public:
    explicit ScopedMatrixForm(RkMatrixForm form) : m_saved(RkGeContext::gMatrixForm) {
        RkGeContext::gMatrixForm = form;
    }
    ~ScopedMatrixForm() { RkGeContext::gMatrixForm = m_saved; }

private:
    RkMatrixForm m_saved;
};

// Tests that run once in each matrix form.
class BothForms : public ::testing::TestWithParam<RkMatrixForm> {
protected:
    void SetUp() override { RkGeContext::gMatrixForm = GetParam(); }
    // Column form is set outright here; the value held before SetUp is not saved.
    void TearDown() override { RkGeContext::gMatrixForm = kColumnForm; }
};

// Supplies the readable suffix of each parameterised test's name.
inline std::string formName(const ::testing::TestParamInfo<RkMatrixForm>& info) {
    return info.param == kRowForm ? "RowForm" : "ColumnForm";
}

// The argument is evaluated once into a local, and the loop wrapper makes the macro a single
// statement, usable in an unbraced if/else. A tolerance of 0 demands exact equality.
#define EXPECT_POINT_NEAR(actual, ex, ey, ez, tol)       \
    do {                                                 \
        const RkGePoint expectPointValue = (actual);     \
        EXPECT_NEAR(expectPointValue.x, (ex), (tol));    \
        EXPECT_NEAR(expectPointValue.y, (ey), (tol));    \
        EXPECT_NEAR(expectPointValue.z, (ez), (tol));    \
    } while (0)

#define EXPECT_VECTOR_NEAR(actual, ex, ey, ez, tol)      \
    do {                                                 \
        const RkGeVector expectVectorValue = (actual);   \
        EXPECT_NEAR(expectVectorValue.x, (ex), (tol));   \
        EXPECT_NEAR(expectVectorValue.y, (ey), (tol));   \
        EXPECT_NEAR(expectVectorValue.z, (ez), (tol));   \
    } while (0)
