/*
 * Defines the named table functions from the shared definitions, with CBqsDbRes as result type.
 */
#include "cloud/clouddb/CloudDbTables.h"

namespace CloudDb {

#define RKSN_FAMILY_RESULT CBqsDbRes
#include "cloud/schema/RkSnFamilyDefinitions.inc"

}  // namespace CloudDb
