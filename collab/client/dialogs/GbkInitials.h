#pragma once

#include <string>
#include <string_view>

// The initials of a GBK text for the user search of the selection dialogs:
// every GB2312 character (both bytes 161 or more) becomes the capital letter
// its pronunciation starts with, by the code ranges of the GB2312 level-1
// characters; a character outside those ranges (level-2 characters,
// symbols) contributes nothing; other two-byte characters and single bytes
// are copied. "张三" gives "ZS", "ab1" stays "ab1".
std::string GetGbkInitials(std::string_view text);
