/*
 * Defines an event reactor whose two command notifications do nothing.
 */
#include "database/HvEditorReactor.h"

HVRX_DEFINE_CONCRETE_CLASS(HvEditorReactor, HvRxEventReactor, 3071)

void HvEditorReactor::commandWillStart(const wchar_t*) {}
void HvEditorReactor::commandEnded(const wchar_t*) {}
