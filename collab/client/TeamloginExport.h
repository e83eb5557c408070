#pragma once

// Marks the interface that the Teamlogin library exports; everything else
// stays hidden, as in a Windows DLL.
#define TEAMLOGIN_API __attribute__((visibility("default")))
