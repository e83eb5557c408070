/*
 * Shows the layers of a drawing in a table and carries edits over to the layers, the components on
 * them and the view. FillTable binds cells directly to fields of the layer objects and records the
 * row order in m_arLayers, by which the other methods find a row's layer. After a layer is added
 * or deleted the table must therefore be refilled before its rows are used again. Table events
 * arrive as window messages in the dialog, which repaints the view, refills the table or opens the
 * colour chooser. The host sets the container before the dialog is initialised, as onInitDialog
 * passes it on to the table.
 */
#include "drawing/construction/CDlgLayer.h"

#include "drawing/ColorPalette.h"
#include "drawing/construction/CDlgSelColor.h"
#include "drawing/DlgPrompt.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/WindowMessage.h"
#include "tablekit/easytable/CEasyCell.h"
#include "tablekit/grid/TableKitMessages.h"

#include <QPushButton>

#include <cstring>

namespace drawing {

namespace {

bool isLayerZero(const CGouJianLayer* layer) { return layer != nullptr && std::strcmp(layer->m_szName, "0") == 0; }

}  // namespace

// ---- CTabLayer ---------------------------------------------------------------------------

CTabLayer::~CTabLayer() = default;

// Row 0 is the header, so row r maps to index r - 1. The lower bound is tested first, because a
// negative row cast to size_t would become huge. Callers rely on null for a row without a layer.
CGouJianLayer* CTabLayer::LayerOfRow(int row) const {
    return row >= 1 && std::size_t(row) <= m_arLayers.size() ? m_arLayers[std::size_t(row - 1)] : nullptr;
}

// Rebuilds cells and row order together, so that a row and its entry in m_arLayers keep matching.
int CTabLayer::FillTable() {
    ResetItems();
    int positions[] = {0, 30, 60, 30, 30, 30, -1};
    AccumulateWidths(positions);
    const std::string headers[] = {"序号", "层名", "可见", "颜色", "当前"};
    SetColumns(2, 0, positions, headers);
    m_nHeaderHeight = 20;
    AddRule(5, int(tablekit::msg::RuleCellChanged), 0, 0);

    m_arLayers.clear();
    if (m_pContain != nullptr) {
        m_pContain->ListLayers(m_arLayers);
        // An empty container is given layer "0" here, so opening the table can change the
        // drawing's data.
        if (m_arLayers.empty()) {
            m_pContain->AddLayer("0");
            m_pContain->ListLayers(m_arLayers);
        }
    }
    int row = 0;
    for (CGouJianLayer* layer : m_arLayers) {
        ++row;
        AddLabelCell(row, 1, "%d", row);
        tablekit::CEasyCell* name = AddTextCell(row, 2, layer->m_szName);
        // The cell gets the address of the layer's own field. The layer has to outlive the cell,
        // which is why a deletion is followed by a refill.
        AddCheckCell(row, 3, &layer->m_bOn);
        tablekit::CEasyCell* colour = AddComboCell(row, 4, &layer->m_nColor, 0, nullptr, nullptr, nullptr, 0);
        colour->SetButton(1, 2);
        AddCheckCell(row, 5, &layer->m_bCurrent);
        // Name and colour of layer "0" get other cell states than the rest, since other code finds
        // this layer by its name.
        if (isLayerZero(layer)) {
            name->SetState(tablekit::ETCS_GRAY);
            colour->SetState(tablekit::ETCS_NONE);
        }
    }
    if (!m_arLayers.empty()) {
        CGouJianLayer* current = nullptr;
        // Clears old marks first and then sets exactly one: the first layer named in
        // g_strCurLayer, or the first in the list if none matches.
        for (CGouJianLayer* layer : m_arLayers) {
            layer->m_bCurrent = 0;
            if (current == nullptr && g_strCurLayer == layer->m_szName) current = layer;
        }
        (current != nullptr ? current : m_arLayers.front())->m_bCurrent = 1;
    }
    m_nRowCount = int(m_arLayers.size());
    return 1;
}

void CTabLayer::SetItemText(int row, int col, std::string text) {
    CGouJianLayer* edited = col == 2 ? LayerOfRow(row) : nullptr;
    if (edited != nullptr) {
        // Cut to the length that fits the name field with its terminator before comparing, so two
        // long names that differ just past the cut count as equal. The layer's own name is in the
        // list too, so an unchanged name also ends here.
        const std::string name = platform::cutGbk(text, CGouJianLayer::kNameBytes - 1);
        for (const CGouJianLayer* layer : m_arLayers)
            if (name == layer->m_szName) return;
    }
    // Must be copied before the base method runs, as that writes into m_szName; comparing
    // afterwards shows whether the edit was taken.
    const std::string before = edited != nullptr ? edited->m_szName : std::string();
    tablekit::CEasyTableWnd::SetItemText(row, col, std::move(text));
    if (edited == nullptr || before == edited->m_szName) return;
    if (edited->m_bCurrent != 0) g_strCurLayer = edited->m_szName;
    if (m_pContain == nullptr) return;
    // Components hold the layer name as a text of their own beside the pointer, so a rename has to
    // be copied to them.
    for (CGouJian* object : m_pContain->Objects())
        if (object->m_pLayer == edited) object->m_strLayerName = edited->m_szName;
}

void CTabLayer::OnValueChanged(int row, int cellCol) {
    if (cellCol != 5) return;
    CGouJianLayer* ticked = LayerOfRow(row);
    if (ticked == nullptr) return;
    // Sets the mark from the row, not from the cell's new value, so unticking the current layer
    // ticks it again and one layer stays current.
    for (CGouJianLayer* layer : m_arLayers) layer->m_bCurrent = layer == ticked ? 1 : 0;
    g_strCurLayer = ticked->m_szName;
    RefreshColumn(5);
}

platform::draw::ColorRef CTabLayer::GetCellTextColor(int row, int col) {
    const CGouJianLayer* layer = col == 4 ? LayerOfRow(row) : nullptr;
    if (layer == nullptr || isLayerZero(layer)) return tablekit::CEasyTableWnd::GetCellTextColor(row, col);
    int r = 0, g = 0, b = 0;
    AciToRgb(layer->m_nColor, &r, &g, &b);
    // For a red cell (255, 0, 0) the text becomes (0, 255, 255).
    return platform::draw::rgb(255 - r, 255 - g, 255 - b);
}

platform::draw::ColorRef CTabLayer::GetCellBkColor(int row, int col) {
    const CGouJianLayer* layer = col == 4 ? LayerOfRow(row) : nullptr;
    if (layer == nullptr || isLayerZero(layer)) return tablekit::CEasyTableWnd::GetCellBkColor(row, col);
    int r = 0, g = 0, b = 0;
    AciToRgb(layer->m_nColor, &r, &g, &b);
    return platform::draw::rgb(r, g, b);
}

// ---- CDlgLayer ---------------------------------------------------------------------------

CDlgLayer::CDlgLayer(QWidget* parent) : platform::ui::Dialog(parent, kTemplateId) {
    setObjectName(QStringLiteral("CDlgLayer"));
    setWindowStyle(platform::ui::WS_CAPTION | platform::ui::WS_SYSMENU);
    setWindowTitle(QString::fromWCharArray(L"图层"));
    resize(220, 300);
    // A hidden button whose rectangle merely reserves the place where onInitDialog puts the table.
    addButton(kPagePlaceId, QString(), {10, 10, 210, 250})->hide();
    addButton(kAddLayerId, QString::fromWCharArray(L"增加层"), {10, 262, 80, 288});
    addButton(kDeleteLayerId, QString::fromWCharArray(L"删除层"), {85, 262, 155, 288});
    addButton(platform::IDOK, QString::fromWCharArray(L"关闭"), {160, 262, 210, 288});
}

// Takes the table window down while the dialog it was placed on still exists.
CDlgLayer::~CDlgLayer() { m_tabLayer.DestroyWindow(); }

void CDlgLayer::Create() {
    initialize();
    show();
}

bool CDlgLayer::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    // Has to precede the placing, so that the table has its container when it is filled.
    m_tabLayer.m_pContain = m_pContain;
    tablekit::PlaceTableWndOnControl(this, &m_tabLayer, kPagePlaceId, tablekit::SW_SHOW);
    return true;
}

void CDlgLayer::RefreshTable() { m_tabLayer.Refresh(); }

void CDlgLayer::RepaintView() {
    if (m_pViewWnd != nullptr) m_pViewWnd->update();
}

void CDlgLayer::OnAddLayer() {
    if (m_pContain == nullptr) return;
    // Takes the lowest free number, so gaps are reused: with 层1 and 层3 present the new layer is 层2
    // in colour 2. If all 1000 names are taken nothing happens.
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = "层" + std::to_string(n);
        if (m_pContain->FindLayer(name) != nullptr) continue;
        // Reset ahead of the change, here and in OnDeleteLayer, so that it forms an undo step of
        // its own.
        m_pContain->m_nGroupState = 0;
        if (CGouJianLayer* layer = m_pContain->AddLayer(name)) layer->m_nColor = n % 6;
        RefreshTable();
        return;
    }
}

void CDlgLayer::OnDeleteLayer() {
    if (m_pContain == nullptr || m_tabLayer.m_nRows < 1) return;
    CGouJianLayer* layer = m_tabLayer.LayerOfRow(m_tabLayer.m_nCurRow);
    if (layer == nullptr) return;
    // A copy, because the layer and its name buffer may be gone once DeleteLayer has run.
    const std::string name = layer->m_szName;
    if (name == "0") {
        platform::messageBoxGbk("注意：不能删除0层 !", PromptCaption(), platform::MB_OK, this);
        return;
    }
    // Checked before the question, so the user is not asked to confirm a deletion that would be
    // refused.
    if (m_pContain->IsLayerUsed(name) != 0) {
        platform::messageBoxGbk("注意：有构件位于层“" + name + "”上,不能删除 !", PromptCaption(), platform::MB_OK, this);
        return;
    }
    if (platform::messageBoxGbk("注意：是否真的要删除层“" + name + "” !", PromptCaption(), platform::MB_YESNO, this) !=
        platform::IDYES)
        return;
    m_pContain->m_nGroupState = 0;
    m_pContain->DeleteLayer(name);
    RefreshTable();
}

void CDlgLayer::OnPickColor(int row) {
    CGouJianLayer* layer = m_tabLayer.LayerOfRow(row);
    if (layer == nullptr) return;
    layer->m_nColor = RunSelColorDialog(layer->m_nColor);
    // Brings the table's edit box in line with the new colour index, which was written to the
    // layer directly.
    m_tabLayer.m_wndEdit.setPlainText(QString::number(layer->m_nColor));
    if (m_pContain != nullptr) {
        // Components on this layer are reset so that their drawings are made again in the new
        // colour; this must come before the repaint.
        for (CGouJian* object : m_pContain->Objects())
            if (object->m_pLayer == layer) object->ResetDrawings();
    }
    m_tabLayer.RefreshColumn(4);
    m_tabLayer.RefreshColumn(5);
    RepaintView();
}

bool CDlgLayer::onCommand(int id, int notifyCode) {
    switch (id) {
    case kAddLayerId: OnAddLayer(); return true;
    case kDeleteLayerId: OnDeleteLayer(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

bool CDlgLayer::onWindowMessage(platform::ui::WindowMessageEvent& message) {
    switch (message.message()) {
    case tablekit::msg::RuleCellChanged: RepaintView(); break;
    case tablekit::msg::RuleAfterEdit: RefreshTable(); break;
    case tablekit::msg::CurrentRowSet: break;
    // The high word of wParam carries the row of the pressed button.
    case tablekit::msg::CellButton: OnPickColor(platform::ui::hiWord(message.wParam())); break;
    default: return platform::ui::Dialog::onWindowMessage(message);
    }
    // Reached by the messages handled above, including CurrentRowSet, which is consumed without
    // action; others return from the default branch with the base result.
    message.setResult(0);
    return true;
}

}  // namespace drawing
