/*
 * Lays pictures out row by row as check cells and turns a pick back into an index in the caller's
 * integer. SetBitmaps or SetBitmapFiles must come first: they record the ids, flags and cell size
 * from which FillTable builds the cells. The cells keep pointers into m_pChecks, so that vector
 * may change size only while no cells exist.
 */
#include "tablekit/easytable/CEasyBmpSel.h"

#include "tablekit/grid/BitmapFiles.h"
#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/grid/TableKitMessages.h"

#include <algorithm>

namespace tablekit {

CEasyBmpSel::~CEasyBmpSel() { ClearChoices(); }

void CEasyBmpSel::ClearChoices() {
    // The cells point at the flags: they go first.
    ResetItems();
    m_pChecks.clear();
    m_arChoiceIds.clear();
    m_nChoices = 0;
}

void CEasyBmpSel::TakeChoices(int* pSelection, int count, int columns) {
    m_pSelection = pSelection;
    m_nChoices = std::max(count, 0);
    m_nColumns = std::clamp(columns, 1, kMaxColumns);
    m_pChecks.assign(size_t(m_nChoices) + 1, 0);
    // An index outside the list marks no picture, and neither does a null selection.
    for (int i = 0; i <= m_nChoices; ++i) m_pChecks[size_t(i)] = pSelection != nullptr && i == *pSelection;
}

void CEasyBmpSel::SetPictureSize(int width, int height) {
    // A first picture that cannot be loaded still leaves cells to click.
    m_nBmpWidth = width > 0 ? width : kMinPictureSize;
    m_nBmpHeight = height > 0 ? height : kMinPictureSize;
}

int CEasyBmpSel::SetBitmaps(int* pSelection, const int* ids, int count, int columns) {
    ClearChoices();
    // With the count at 0, a null array is not read below.
    if (ids == nullptr) count = 0;
    for (int i = 0; i < count; ++i) m_arChoiceIds.push_back(ids[i]);
    TakeChoices(pSelection, count, columns);
    const platform::draw::Bitmap first = count > 0 ? LoadKitBitmap(ids[0]) : platform::draw::Bitmap();
    SetPictureSize(first.isNull() ? 0 : first.width(), first.isNull() ? 0 : first.height());
    return 1;
}

int CEasyBmpSel::SetBitmapFiles(int* pSelection, const std::string* files, int count, int columns) {
    ClearChoices();
    if (files == nullptr) count = 0;
    // File 0 becomes -1 and file 2 becomes -3, so a file's id is below zero even for the first
    // one.
    for (int i = 0; i < count; ++i) m_arChoiceIds.push_back(-(i + 1));
    TakeChoices(pSelection, count, columns);
    int width = 0;
    int height = 0;
    if (count > 0) GetBitmapFileSize(files[0], &width, &height);
    SetPictureSize(width, height);
    // Uses m_nChoices, which TakeChoices has raised to at least 0, because a negative count would
    // give an invalid range.
    m_arImageFiles.assign(files, files + m_nChoices);
    return 1;
}

CEasyCell* CEasyBmpSel::GetChoiceCell(int k) {
    if (k < 0 || k >= m_nChoices) return nullptr;
    // Pictures start in cell column 2: with 3 columns, picture 5 is at row 2, column 4.
    // OnValueChanged inverts this, so change both together.
    return FindCell(k / m_nColumns + 1, k % m_nColumns + 2);
}

int CEasyBmpSel::FillTable() {
    // Captions live in the cells, so they are copied out before ResetItems drops them.
    std::vector<std::string> captions;
    for (int k = 0; k < m_nChoices; ++k) {
        const CEasyCell* cell = GetChoiceCell(k);
        captions.push_back(cell != nullptr ? cell->m_strCaption : std::string());
    }
    ResetItems();
    for (int k = 0; k < m_nChoices; ++k) m_pChecks[size_t(k)] = m_pSelection != nullptr && k == *m_pSelection;

    // Three columns of 16-pixel pictures give 0, 0, 18, 18, 18, -1, where -1 ends the list.
    std::vector<int> positions{0, 0};
    positions.insert(positions.end(), size_t(m_nColumns), m_nBmpWidth + 2);
    positions.push_back(-1);
    AccumulateWidths(positions.data());
    SetColumns(2, 0, positions.data(), nullptr);
    m_nRowHeight = m_nBmpHeight;
    AddRule(5, int(msg::RuleCellChanged), 0, 0);

    // Rounds up so that a part-filled last row counts: 7 pictures in 3 columns need 3 rows.
    const int rows = (m_nChoices + m_nColumns - 1) / m_nColumns;
    for (int k = 0; k < m_nChoices; ++k) {
        CEasyCell* cell = AddCheckCell(k / m_nColumns + 1, k % m_nColumns + 2, &m_pChecks[size_t(k)], nullptr);
        if (!captions[size_t(k)].empty()) cell->SetCaption(captions[size_t(k)]);
        cell->m_nCheckImage[0] = m_arChoiceIds[size_t(k)];
        cell->AddRule(4, 0, 0, 0);
    }
    m_nRowCount = rows;
    return 1;
}

void CEasyBmpSel::OnValueChanged(int row, int cellCol) {
    // Row 2, column 4 with 3 columns gives 3 + 4 - 2 = 5.
    if (cellCol > 1 && m_pSelection != nullptr) *m_pSelection = (row - 1) * m_nColumns + cellCol - 2;
}

}  // namespace tablekit
