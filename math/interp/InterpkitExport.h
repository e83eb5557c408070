#pragma once

// Marks the interface that the Interpkit library exports; everything else
// stays hidden.
#define INTERPKIT_API __attribute__((visibility("default")))
