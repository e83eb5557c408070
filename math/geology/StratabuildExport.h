#pragma once

// Marks the interface that the Stratabuild library exports; everything else
// stays hidden.
#define STRATABUILD_API __attribute__((visibility("default")))
