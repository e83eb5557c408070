#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>
#include <vector>

namespace tablekit {

// A table of pictures (bitmap resources of the kit's registry or BMP files)
// of which the user picks one, like a group of radio buttons: each picture
// is a check cell bound to a flag of the table, and the caller's integer
// holds the 0-based index of the picked picture. A pick writes the index,
// sends 0x1610 to the owner and rebuilds the table, which leaves only the
// chosen picture marked (the grid frames a set check picture in red).
// Cells are sized from the first picture. Captions the caller gives the
// picture cells survive every rebuild.
class CEasyBmpSel : public CEasyTableWnd {
public:
    // The cell size used when the first picture cannot be loaded.
    static constexpr int kMinPictureSize = 16;
    static constexpr int kMaxColumns = 100;

    CEasyBmpSel() = default;
    ~CEasyBmpSel() override;

    int m_nChoices = 0;
    int m_nColumns = 1;  // pictures per row, 1..100
    // Per picture: its bitmap resource id, or -(i + 1) for m_arImageFiles[i].
    std::vector<int> m_arChoiceIds;
    std::vector<int> m_pChecks;  // the flags of the check cells, m_nChoices + 1 entries
    int* m_pSelection = nullptr;  // the caller's index; not owned
    int m_nBmpWidth = 0;
    int m_nBmpHeight = 0;

    // Takes `count` bitmap resource ids, laid out `columns` to a row (at most
    // 100; below 1 counts as 1); a count below 1 makes an empty table. 1.
    int SetBitmaps(int* pSelection, const int* ids, int count, int columns);
    // The same with BMP files (GBK paths), which become the grid's image files. 1.
    int SetBitmapFiles(int* pSelection, const std::string* files, int count, int columns);
    // Forgets the pictures and their flags, and the cells bound to them.
    void ClearChoices();
    // The cell of picture k (0-based), or null.
    CEasyCell* GetChoiceCell(int k);

    int FillTable() override;
    // A pick in a picture column writes the picture's index to the caller.
    void OnValueChanged(int row, int cellCol) override;

private:
    // Takes the choices' count and columns and sets the flags from the selection.
    void TakeChoices(int* pSelection, int count, int columns);
    void SetPictureSize(int width, int height);
};

}  // namespace tablekit
