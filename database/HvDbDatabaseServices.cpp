/*
 * Hands every caller the same service table, created on first call with null fields.
 */
#include "database/HvDbDatabaseServices.h"

HvDbDatabaseServices& hvdbDatabaseServices() {
    static HvDbDatabaseServices services;
    return services;
}
