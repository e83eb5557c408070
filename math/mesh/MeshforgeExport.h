#pragma once

// Marks the interface that the Meshforge library exports; everything else
// stays hidden.
#define MESHFORGE_API __attribute__((visibility("default")))
