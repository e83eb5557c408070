#pragma once

#include "modules/logger/JournalExport.h"

// The entry of the logging module. Message 1 (load) registers the runtime
// classes CLog4PlusWrapper and then CLoggerWrapper (parent "KtLogger"), so the
// database library's loggers, created by class name, write their log files;
// message 2 (unload) removes the service entry "SDKSamples" and both class
// records. Every other message does nothing. Always answers 0.
extern "C" JOURNAL_API int hvrxEntryPoint(int message, void* moduleInstance);
