#pragma once

#include "geometry/FormkitExport.h"

class RkGeVector;

// How every RkGeMatrix is laid out and applied.
enum RkMatrixForm {
    kColumnForm = 0,  // column vectors (p' = M·p), translation in the last column
    kRowForm = 1      // row vectors (p' = p·M), translation in the last row
};

// Tolerance record: app tolerance (a scale of the equal-vector value), equal
// point, equal vector and parallel vector, in this order.
class FORMKIT_API RkGeTol {
public:
    // The defaults 1.0, 1e-10, 1e-12 and 1e-7.
    constexpr RkGeTol() = default;

    // The app tolerance as stored.
    double getAppTolerance() const { return m_appTolerance; }
    // Stores the app tolerance; the equal-vector value is scaled by it when read.
    void setAppTolerance(double value) { m_appTolerance = value; }
    // Distance under which two points are equal and a vector counts as zero.
    double equalPoint() const { return m_equalPoint; }
    // Stores the equal-point tolerance.
    void setEqualPoint(double value) { m_equalPoint = value; }
    // The stored equal-vector value multiplied by the app tolerance.
    double equalVector() const { return m_equalVector * m_appTolerance; }
    // Stores value multiplied by the current app tolerance.
    void setEqualVector(double value) { m_equalVector = value * m_appTolerance; }
    // Smallest determinant the ray-triangle test accepts.
    double parallelVector() const { return m_parallelVector; }
    // Stores the parallel-vector value.
    void setParallelVector(double value) { m_parallelVector = value; }

    // Appends a copy of this tolerance to the process-wide tolerance stack.
    void push() const;
    // Copies the last stack entry into this tolerance without removing it;
    // nothing changes when the stack is empty.
    void pop();

private:
    double m_appTolerance = 1.0;
    double m_equalPoint = 1e-10;
    double m_equalVector = 1e-12;
    double m_parallelVector = 1e-7;
};

// Hook that answers a vector perpendicular to `in` in `out`.
using RkGeOrthoVectorHook = void (*)(const RkGeVector& in, RkGeVector& out);

// The library's process-wide state. One instance exists (getRkGeContext).
class FORMKIT_API RkGeContext {
public:
    RkGeContext() = default;
    // Copying copies nothing: the class has no instance data.
    RkGeContext(const RkGeContext&) {}
    RkGeContext& operator=(const RkGeContext&) { return *this; }
    virtual ~RkGeContext();

    // The global unit scale (gUnitScale).
    double getUnitScale() const;
    // Appends a copy of gTol to the tolerance stack.
    static void pushTol();
    // Copies the last stack entry into gTol (without removing it) when the
    // stack is not empty.
    static void popTol();

    // Global tolerance used by comparisons and zero-length guards.
    static RkGeTol gTol;
    // Global unit scale; the library never changes it.
    static double gUnitScale;
    // Form of every matrix; the database library sets kRowForm at load.
    static RkMatrixForm gMatrixForm;
    // Optional hook for RkGeVector::perpVector; null by default.
    static RkGeOrthoVectorHook gOrthoVector;
};

// The address of the single context object.
FORMKIT_API RkGeContext* getRkGeContext();

// Empty base class of the library's geometric entities.
class FORMKIT_API RkGeEntity3d {
protected:
    RkGeEntity3d() = default;

public:
    ~RkGeEntity3d() = default;
};
