#pragma once

#include "net/call/LinkrelayExport.h"

class CBqsDbRes;
struct tagTEMPFILEINFO;

// Reads a query result in the rowset form (the XML persistence format of a
// recordset, UTF-16LE) into a result set; texts become GBK ("?" for what GBK
// cannot hold). Each "bin.hex" value is written to a new file
// "<folder>/<stem>_<seconds>_<n>.<ext>" (n a per-process counter) whose path
// the column holds; an empty value gives "". Reads may run on several
// threads at once.
class LINKRELAY_API CRowsetXmlReader {
public:
    // Appends the file's fields and records to `res`; 1 on success, 0 when the
    // file cannot be read or a required part of the form is missing (the set
    // may then hold some fields and records).
    int Read(const char* path, CBqsDbRes* res, const tagTEMPFILEINFO* info);
};
