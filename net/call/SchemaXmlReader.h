#pragma once

#include "net/call/LinkrelayExport.h"

class CBqsDbRes;
struct tagTEMPFILEINFO;

// Reads a query result in the schema form (the XML of a data set with its
// inline schema, UTF-8) into a result set. Binary (base64) values are written
// to files named after the temporary-file record: the first one of a read to
// "<folder>/<stem>.<ext>", later ones to "<folder>/<stem>_<n>.<ext>" (n from 2);
// the column holds the path. Each read works on a text of its own, so reads
// may run on several threads at once.
class LINKRELAY_API CSchemaXmlReader {
public:
    // Appends the file's fields and records to `res`; 1 on success, 0 when the
    // file cannot be read or a required part of the form is missing (the set
    // may then hold some fields and records).
    int Read(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO* info);
};
