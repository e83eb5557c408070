#pragma once

// Marks what the Chronodemo module exports: its entry point, its observers
// with the AVI writer and bitmap reader they use, and the accessors that let
// a caller look at the demonstration's state.
#define CHRONODEMO_API __attribute__((visibility("default")))
