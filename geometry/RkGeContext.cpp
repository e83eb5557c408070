#include "geometry/RkGeContext.h"

#include <vector>

namespace {

// The one tolerance stack shared by every RkGeTol and the context. It only
// grows: pop copies the last entry without removing it.
std::vector<RkGeTol>& toleranceStack() {
    static std::vector<RkGeTol> stack;
    return stack;
}

RkGeContext theContext;

}  // namespace

constinit RkGeTol RkGeContext::gTol{};
constinit double RkGeContext::gUnitScale = 1.0;
constinit RkMatrixForm RkGeContext::gMatrixForm = kColumnForm;
constinit RkGeOrthoVectorHook RkGeContext::gOrthoVector = nullptr;

void RkGeTol::push() const { toleranceStack().push_back(*this); }

void RkGeTol::pop() {
    const auto& stack = toleranceStack();
    if (!stack.empty()) *this = stack.back();
}

RkGeContext::~RkGeContext() = default;

double RkGeContext::getUnitScale() const { return gUnitScale; }

void RkGeContext::pushTol() { gTol.push(); }

void RkGeContext::popTol() { gTol.pop(); }

RkGeContext* getRkGeContext() { return &theContext; }
