/*
 * Holds the class definitions that the HVRX_DECLARE_MEMBERS lines in the header need.
 */
#include "database/HvApDocument.h"

HVRX_DEFINE_ABSTRACT_CLASS(HvApDocument, HvRxObject)
HVRX_DEFINE_ABSTRACT_CLASS(HvApDocManager, HvRxObject)
HVRX_DEFINE_CONCRETE_CLASS(HvApDocManagerReactor, HvRxObject, 3071)
