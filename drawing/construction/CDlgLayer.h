#pragma once

// CDlgLayer: manages the layers of an edited drawing. Its table page
// CTabLayer shows every layer of an object container with its number, name,
// visibility, colour and current mark; edits go straight into the layer
// objects. The dialog adds and deletes layers (one undo step each), repaints
// the drawing's view after each change, rebuilds the components of a
// recoloured layer and keeps g_strCurLayer in step with the current mark.

#include "drawing/construction/CObjectUndoContain.h"
#include "platform/ui/Dialog.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <string>
#include <vector>

namespace drawing {

// The table of layers: columns 1 number, 2 name, 3 visible, 4 colour index
// (with an edit button), 5 current; row r shows m_arLayers[r - 1].
class CTabLayer : public tablekit::CEasyTableWnd {
public:
    ~CTabLayer() override;

    int FillTable() override;
    // A new name equal to a layer's name is refused; a taken name moves the
    // current layer name and the components' layer names along.
    void SetItemText(int row, int col, std::string text) override;
    // A ticked current mark makes its layer the only current one.
    void OnValueChanged(int row, int cellCol) override;
    // The colour cell of every layer but "0" in its colour, its text in the
    // complement.
    platform::draw::ColorRef GetCellTextColor(int row, int col) override;
    platform::draw::ColorRef GetCellBkColor(int row, int col) override;

    // The layer of a table row, or null.
    CGouJianLayer* LayerOfRow(int row) const;

    CObjectUndoContain* m_pContain = nullptr;  // not owned
    std::vector<CGouJianLayer*> m_arLayers;    // layer "0" first
};

class CDlgLayer : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 32752;
    static constexpr int kAddLayerId = 32765;
    static constexpr int kDeleteLayerId = 32766;
    static constexpr int kPagePlaceId = 32763;

    explicit CDlgLayer(QWidget* parent = nullptr);
    ~CDlgLayer() override;

    // Shows the dialog modeless.
    void Create();
    // Refills the page and redraws it.
    void RefreshTable();
    // Adds the first free layer "层n" (n up to 1000) in colour n mod 6.
    void OnAddLayer();
    // Deletes the layer of the current row after the question; layer "0"
    // and layers with components are refused with a message.
    void OnDeleteLayer();
    // The colour chooser for the layer of the row.
    void OnPickColor(int row);

    CObjectUndoContain* m_pContain = nullptr;  // set by the host before showing; not owned
    QWidget* m_pViewWnd = nullptr;             // repainted after changes; may be null
    CTabLayer m_tabLayer;

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;

private:
    void RepaintView();
};

}  // namespace drawing
