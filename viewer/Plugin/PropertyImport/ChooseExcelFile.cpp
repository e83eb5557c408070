/*
 * Fills in an open-file request with an Excel filter and flattens the optional answer, so that no
 * choice reaches the caller as an empty path.
 */
#include "viewer/Plugin/PropertyImport/ChooseExcelFile.h"

#include "platform/os/Prompt.h"

std::wstring ChooseExcelFile() {
    platform::FileDialogRequest request;
    request.save = false;
    request.filter = L"所有Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx|Excel Files (*.xls;*.xlsx)|*.xls; *.xlsx||";
    request.defaultExtension = L"dat";
    return platform::askFileName(request).value_or(std::wstring());
}
