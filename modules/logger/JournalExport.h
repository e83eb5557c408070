#pragma once

// Marks what the logging module exports (its entry point); everything else
// stays hidden, as in a Windows DLL.
#define JOURNAL_API __attribute__((visibility("default")))
