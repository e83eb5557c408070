#pragma once

#include <string>
#include <string_view>

// How values from requests, files and the server enter the SQL of the user
// service and the update lookup. The net-call layer takes statements as text
// and has no parameters, so every text value goes through SqlQuote and every
// number is formatted from a parsed integer.
namespace userservice {

// `text` as an SQL string literal: cut at its first zero byte, every single
// quote doubled, enclosed in single quotes. Safe for GBK texts: no trail byte
// of a double-byte character is a quote.
std::string SqlQuote(std::string_view text);

// True when a caller-written condition can stand as a WHERE condition: its
// quotes are balanced and, outside its string literals, it holds no
// statement separator ";" and no comment opener "--" or "/*", so it cannot
// end the statement it is placed in.
bool IsPlainCondition(std::string_view condition);

}  // namespace userservice
