#pragma once

#include "math/interp/InterpkitExport.h"

// The abstract interpolator of scattered samples z(x, y). The caller hands
// the samples over once with SetSamplePt and then asks for values at any
// number of plan positions with CalUnkonwnPt.
//
// An interpolator keeps pointers to the caller's three sample arrays, not
// copies: they must stay alive and unchanged from SetSamplePt until the last
// evaluation. Objects are made with new by the caller and destroyed through
// the virtual destructor.
class INTERPKIT_API CChaZhi {
public:
    // No samples; coincidence tolerance 1e-5.
    CChaZhi();
    virtual ~CChaZhi();

    // Takes the n samples (x[i], y[i], z[i]) and builds whatever the method needs.
    virtual void SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) = 0;
    // Writes the values at n positions into z[0 .. n-1]; the result is each method's own.
    virtual bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const = 0;
    // Writes the value at (x, y) into z; false when no value can be given.
    virtual bool CalUnkonwnPt(double x, double y, double& z) const = 0;

protected:
    // Evaluates each position in order through the one-position form; false
    // (later z unwritten) at the first that fails, true otherwise.
    bool CalEachUntilFailure(unsigned long n, double const* x, double const* y, double* z) const;
    // Stores the caller's arrays and their length.
    void StoreSamples(unsigned long n, double const* x, double const* y, double const* z);

    double const* m_pSampleX = nullptr;
    double const* m_pSampleY = nullptr;
    double const* m_pSampleZ = nullptr;
    unsigned long m_nSampleCount = 0;
    // A sample whose squared plan distance to the asked position is below
    // this counts as coincident (inverse distance).
    double m_dCoincideTol = 1e-5;
};
