#pragma once

#include <string>

// Asks for a pipeline workbook with the open-file question of the prompt
// sink; answers its full path, or an empty text when the user cancels.
std::wstring ChooseExcelFile();
