/*
 * Builds a ribbon of tabbed command pages from a text description and keeps its Qt widgets in step
 * with a model of categories, panels and elements. loadDescription parses the whole text into a
 * separate ParsedRibbon and touches the bar only once every line has been accepted. Category 0 is
 * the application category: it feeds the application button's menu and the buttons beside the
 * tabs, and has no tab. Model state reaches the widgets through recalcLayout and
 * syncElementWidget, while user actions come back as command ids through runCommand. m_rebuilding
 * is set while widgets are filled, so their change signals are not taken for user input.
 */
#include "platform/ui/RibbonBar.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <functional>

namespace platform::ui {

namespace {

// The application category's two panels: the application button's menu and
// the buttons beside the tabs.
constexpr int kMenuPanel = 0;
// Both constants index the panels of category 0, so they must match the two panels the constructor
// creates.
constexpr int kTabPanel = 1;

QString qtText(const std::wstring& text) { return QString::fromStdWString(text); }

// How many small elements a panel stacks in one column.
constexpr int kStackedRows = 3;

// Fills a button's list: a radio item's check shows as a radio mark, any
// other item's as a tick.
void fillElementMenu(QMenu* menu, RibbonElement& element, const std::function<void(int)>& run) {
    // Clearing the menu deletes its actions but not the action groups, which are children of the
    // menu; without this each refill would leave another group behind.
    for (QActionGroup* group : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) delete group;
    menu->clear();
    // One group serves the whole menu and is made at the first radio item, so radio items on both
    // sides of a separator still exclude each other.
    QActionGroup* radios = nullptr;
    for (auto& item : element.items) {
        if (item->kind == RibbonElementKind::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(qtText(item->text));
        action->setEnabled(item->enabled);
        if (item->radio) {
            if (!radios) radios = new QActionGroup(menu);
            radios->addAction(action);
        }
        // A plain item that is not ticked stays uncheckable, so clicking it cannot put a tick on
        // it.
        if (item->radio || item->checked) {
            action->setCheckable(true);
            action->setChecked(item->checked);
        }
        // The id and the function are copied into the handler, which runs long after this call's
        // references are gone.
        const int itemId = item->id;
        QObject::connect(action, &QAction::triggered, menu, [run, itemId] { run(itemId); });
    }
}

// The words of one description line: bare words, and quoted texts with \"
// and \\ escapes. False for an unterminated quote.
bool splitRibbonLine(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        // Carriage returns count as blanks, so descriptions with Windows line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        // A # begins a remark only where a word could start; inside a quoted text or a bare word
        // it is an ordinary character.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                char d = line[at++];
                // A backslash takes the next character as it is, whichever it is, so \n yields the
                // letter n and not a line break.
                if (d == '\\' && at < line.size()) {
                    word += line[at++];
                    continue;
                }
                if (d == '"') {
                    closed = true;
                    break;
                }
                word += d;
            }
            if (!closed) return false;
            // The line button 5 "Open" gives the words button, 5 and "Open with its opening quote
            // only. An empty text still yields the lone quote, so it is told apart from a bare
            // word.
            words.push_back("\"" + word);  // a leading quote marks a text
            continue;
        }
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') word += line[at++];
        words.push_back(word);
    }
    return true;
}

// Reads a whole word as a decimal number, or as hexadecimal after 0x: 0x1F gives 31. Empty words
// and values too large for long long are refused.
bool parseRibbonNumber(std::string_view text, long long& value) {
    if (text.empty()) return false;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The number must use up the whole word, so 12a is refused and not read as 12.
    return error == std::errc() && end == text.data() + text.size();
}

// Separators and list items are not in the table, as loadDescription handles those two keywords
// itself. On false, kind is left unchanged.
bool ribbonElementKindOf(const std::string& word, RibbonElementKind& kind) {
    static const std::pair<const char*, RibbonElementKind> kinds[] = {
        {"button", RibbonElementKind::Button},     {"split", RibbonElementKind::SplitButton},
        {"menu", RibbonElementKind::MenuButton},   {"slider", RibbonElementKind::Slider},
        {"checkbox", RibbonElementKind::CheckBox}, {"color", RibbonElementKind::ColorButton},
    };
    for (const auto& [name, value] : kinds)
        if (word == name) {
            kind = value;
            return true;
        }
    return false;
}

QPixmap colourSwatch(uint32_t colour) {
    QPixmap swatch(16, 16);
    // Colours are packed with red in the low byte, then green, then blue: 0x0080FF is red 255,
    // green 128, blue 0.
    swatch.fill(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    return swatch;
}

// What a description adds, built apart so that a bad text adds nothing.
struct ParsedRibbon {
    std::wstring applicationCaption;
    std::vector<std::unique_ptr<RibbonElement>> menuElements;
    std::vector<std::unique_ptr<RibbonElement>> tabElements;
    std::vector<std::unique_ptr<RibbonCategory>> categories;
};

}  // namespace

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RibbonBar"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // The application category exists from the start, so later code can use m_categories[0] and
    // its two panels without checking.
    auto* application = new RibbonCategory();
    application->m_panels.push_back(std::make_unique<RibbonPanel>());
    application->m_panels.push_back(std::make_unique<RibbonPanel>());
    m_categories.emplace_back(application);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout();
    m_applicationButton = new QToolButton(this);
    m_applicationButton->setPopupMode(QToolButton::InstantPopup);
    m_applicationButton->setMenu(new QMenu(m_applicationButton));
    // The button appears only once a description gives the application a caption.
    m_applicationButton->hide();
    top->addWidget(m_applicationButton);
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(true);
    top->addWidget(m_tabs);
    top->addStretch(1);
    m_tabButtons = new QHBoxLayout();
    top->addLayout(m_tabButtons);
    outer->addLayout(top);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { onTabChanged(tab); });
}

RibbonBar::~RibbonBar() = default;

RibbonCategory* RibbonBar::category(int index) const {
    if (index < 0 || index >= categoryCount()) return nullptr;
    return m_categories[size_t(index)].get();
}

// Reads the description line by line. The pointers category, panel and list remember where the
// next element belongs and are reset as their enclosing part changes. A second successful call
// adds to what earlier calls built.
bool RibbonBar::loadDescription(std::string_view text, std::string* error) {
    ParsedRibbon parsed;
    RibbonCategory* category = nullptr;
    RibbonPanel* panel = nullptr;
    RibbonElement* list = nullptr;  // the last split or menu button
    std::vector<std::string> words;
    int lineNumber = 0;
    // Fills in the message if the caller wants one, and always answers false so that a failing
    // step can return it directly.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    size_t start = 0;
    // Equality lets the empty rest after a final line break be read as one more, blank line. The
    // loop still ends, because start then moves to one past the size.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!splitRibbonLine(line, words)) return fail("unterminated text");
        if (words.empty()) continue;
        const std::string& keyword = words[0];
        // The quoted text of the line (its first), and its options.
        std::wstring caption;
        std::vector<std::string> numbers;
        std::vector<std::pair<std::string, std::string>> options;
        bool tab = false, largeOnly = false;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (!word.empty() && word[0] == '"') {
                // Drops the quote that marks the word as a text and decodes the rest as UTF-8.
                caption = QString::fromUtf8(word.data() + 1, qsizetype(word.size() - 1)).toStdWString();
            } else if (word == "tab") {
                tab = true;
            } else if (word == "largeonly") {
                largeOnly = true;
            } else if (size_t eq = word.find('='); eq != std::string::npos) {
                // Splits at the first equals sign: context=0x10 becomes the name context and the
                // value 0x10.
                options.emplace_back(word.substr(0, eq), word.substr(eq + 1));
            } else {
                // Bare words that are nothing else are only collected here; whether they are
                // numbers is checked below, where an element needs its id.
                numbers.push_back(word);
            }
        }
        if (keyword == "application") {
            parsed.applicationCaption = caption;
            continue;
        }
        if (keyword == "category") {
            auto made = std::make_unique<RibbonCategory>();
            made->m_title = caption;
            for (const auto& [name, value] : options) {
                long long number = 0;
                if (name != "context" || !parseRibbonNumber(value, number)) return fail("bad option " + name);
                made->m_contextId = int(number);
                // A category with a context starts hidden and gets its tab only when showContext
                // is called with that id.
                made->m_visible = false;
            }
            category = made.get();
            // Forgetting the previous panel makes an element that follows without a new panel line
            // an error; otherwise it would land in the earlier category.
            panel = nullptr;
            list = nullptr;
            parsed.categories.push_back(std::move(made));
            continue;
        }
        if (keyword == "panel") {
            if (!category) return fail("a panel outside a category");
            category->m_panels.push_back(std::make_unique<RibbonPanel>());
            panel = category->m_panels.back().get();
            panel->title = caption;
            list = nullptr;
            continue;
        }
        auto element = std::make_unique<RibbonElement>();
        if (keyword == "separator") {
            element->kind = RibbonElementKind::Separator;
        } else if (keyword == "item") {
            element->kind = RibbonElementKind::Button;
        } else if (!ribbonElementKindOf(keyword, element->kind)) {
            return fail("unknown element " + keyword);
        }
        if (element->kind != RibbonElementKind::Separator) {
            long long id = 0;
            // Exactly one bare number is accepted: button 0x10 "Open" image=3 makes element 16
            // with small image 3, while a missing or a second number fails the load.
            if (numbers.size() != 1 || !parseRibbonNumber(numbers[0], id)) return fail("an element needs one id");
            element->id = int(id);
        }
        element->text = caption;
        // The caption doubles as the tool tip's first line; syncElementWidget puts the
        // description, if there is one, below it.
        element->toolTip = caption;
        element->largeOnly = largeOnly;
        for (const auto& [name, value] : options) {
            long long number = 0;
            if (!parseRibbonNumber(value, number)) return fail("bad value of " + name);
            if (name == "image") element->smallImage = int(number);
            else if (name == "large") element->largeImage = int(number);
            else if (name == "min") element->rangeMin = int(number);
            else if (name == "max") element->rangeMax = int(number);
            else if (name == "data") element->data = intptr_t(number);
            else return fail("unknown option " + name);
        }
        // A separator follows the context: right after a split or menu button or its items it goes
        // into that button's list, and elsewhere it stands among the panel's elements.
        const bool intoList = keyword == "item" || (keyword == "separator" && list);
        if (intoList) {
            if (!list) return fail("an item outside a split or menu button");
            element->parent = list;
            // This is still null for lists of the application category; adopt fills it in once the
            // whole text has been accepted.
            element->category = list->category;
            list->items.push_back(std::move(element));
            continue;
        }
        // The pointer is taken before the element is moved into its container. Moving a unique_ptr
        // leaves the element itself in place, so the pointer stays good.
        RibbonElement* placed = element.get();
        // Elements before the first category line belong to the application: those marked tab go
        // beside the tabs, the others into the application menu.
        if (!category) {
            (tab ? parsed.tabElements : parsed.menuElements).push_back(std::move(element));
        } else {
            if (!panel) return fail("an element outside a panel");
            element->category = category;
            panel->elements.push_back(std::move(element));
        }
        const bool hasList = placed->kind == RibbonElementKind::SplitButton || placed->kind == RibbonElementKind::MenuButton;
        // Any element without a list closes the open one, so an item line after a plain button is
        // refused.
        list = hasList ? placed : nullptr;
    }

    // From here on nothing fails, so the bar never ends up with half a description.
    RibbonCategory* application = m_categories[0].get();
    if (!parsed.applicationCaption.empty()) {
        m_applicationButton->setText(qtText(parsed.applicationCaption));
        m_applicationButton->show();
    }
    // Moves parsed elements into a panel of category 0 and gives them and their list items the
    // category they lacked while parsing.
    auto adopt = [&](std::vector<std::unique_ptr<RibbonElement>>& from, int panelIndex) {
        for (auto& element : from) {
            element->category = application;
            for (auto& item : element->items) item->category = application;
            application->m_panels[size_t(panelIndex)]->elements.push_back(std::move(element));
        }
    };
    adopt(parsed.menuElements, kMenuPanel);
    // The widgets must be made before adopt, which leaves empty pointers in tabElements. The
    // handlers keep references to the elements, which hold because the move does not change an
    // element's address.
    for (auto& element : parsed.tabElements) m_tabButtons->addWidget(makeElementWidget(*element));
    adopt(parsed.tabElements, kTabPanel);
    for (auto& made : parsed.categories) {
        buildCategoryPage(*made);
        m_categories.push_back(std::move(made));
    }
    // The new widgets have no text or state yet; this fills them from the model and builds the
    // application menu. The tabs follow, once each category has its page.
    recalcLayout();
    rebuildTabs();
    return true;
}

// Makes the page of one category: panels in a row from the left, each a frame with its elements
// above and its title below. The page is wrapped in a scroll area and added to the stacked pages.
void RibbonBar::buildCategoryPage(RibbonCategory& category) {
    auto* page = new QWidget(m_pages);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(3);
    for (auto& panel : category.m_panels) {
        auto* frame = new QFrame(page);
        frame->setObjectName(QStringLiteral("RibbonPanel"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(2, 2, 2, 1);
        column->setSpacing(0);
        auto* elements = new QHBoxLayout();
        elements->setSpacing(2);
        // Large elements stand alone; small ones stack three to a column.
        QVBoxLayout* stack = nullptr;
        int stacked = 0;
        for (auto& element : panel->elements) {
            QWidget* widget = makeElementWidget(*element);
            if (element->largeImage >= 0 || element->largeOnly) {
                widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
                elements->addWidget(widget);
                // A large element ends the current column, so the next small one starts a new
                // column to its right.
                stack = nullptr;
                continue;
            }
            // Five small elements in a row give a column of three and a column of two. The stretch
            // put below a finished column keeps its elements at the top.
            if (!stack || stacked == kStackedRows) {
                if (stack) stack->addStretch(1);
                stack = new QVBoxLayout();
                stack->setSpacing(0);
                elements->addLayout(stack);
                stacked = 0;
            }
            stack->addWidget(widget, 0, Qt::AlignLeft);
            ++stacked;
        }
        if (stack) stack->addStretch(1);
        column->addLayout(elements, 1);
        auto* title = new QLabel(qtText(panel->title), frame);
        title->setObjectName(QStringLiteral("RibbonPanelTitle"));
        title->setAlignment(Qt::AlignHCenter);
        // Panel captions are texts, never mnemonics.
        title->setTextFormat(Qt::PlainText);
        column->addWidget(title);
        row->addWidget(frame);
    }
    // Takes up the spare width, so the panels stay together on the left.
    row->addStretch(1);
    // A page wider than the window scrolls instead of widening the window.
    auto* scroller = new QScrollArea(m_pages);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidget(page);
    // The ribbon never takes the keyboard focus: a click on one of its
    // buttons would otherwise give it to the page, the nearest widget that
    // takes the focus from a click, and the keys meant for the view or the
    // pane the user was in would go nowhere.
    scroller->setFocusPolicy(Qt::NoFocus);
    // The page shows the bar's own background, as the tabs do.
    scroller->viewport()->setBackgroundRole(QPalette::Window);
    // The vertical scroll bar is off, so the height has to hold both the page and the horizontal
    // bar; otherwise that bar would cover the panel titles when it appears.
    scroller->setMinimumHeight(page->sizeHint().height() + scroller->horizontalScrollBar()->sizeHint().height());
    // The scroll area is stored, not the inner page, because setCurrentWidget needs the widget
    // that was added to the stack.
    category.m_page = scroller;
    m_pages->addWidget(scroller);
}

// Creates the widget for an element and connects its signals, but sets no text, tick or range;
// that is left to syncElementWidget. The handlers hold the element by reference, so an element
// must live as long as its widget.
QWidget* RibbonBar::makeElementWidget(RibbonElement& element) {
    const int id = element.id;
    switch (element.kind) {
    case RibbonElementKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setMinimumWidth(80);
        QObject::connect(slider, &QSlider::valueChanged, this, [this, &element, id](int value) {
            // Setting the range or value from syncElementWidget also emits this signal; without
            // the test, a refresh would run the command.
            if (m_rebuilding) return;
            // Stored before the command runs, so that the command can read the new position from
            // the element.
            element.position = value;
            runCommand(id);
        });
        element.widget = slider;
        break;
    }
    case RibbonElementKind::CheckBox: {
        auto* box = new QCheckBox(this);
        // A click runs the command; the tick then shows what the command's
        // update gives, as a ribbon check box does. Commands read the tick as
        // it was before the click (the frame lines' command negates it).
        QObject::connect(box, &QCheckBox::toggled, this, [this, &element, id](bool) {
            if (m_rebuilding) return;
            runCommand(id);
            // Syncing may flip the box back, which emits toggled again; the flag stops that second
            // signal from running the command once more. If the command leaves checked false, the
            // box the user just ticked ends unticked.
            m_rebuilding = true;
            syncElementWidget(element);
            m_rebuilding = false;
        });
        element.widget = box;
        break;
    }
    // Plain, split, menu and colour buttons share a tool button and differ only in their menu and
    // in what a click does.
    default: {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        if (element.kind == RibbonElementKind::SplitButton || element.kind == RibbonElementKind::MenuButton) {
            button->setMenu(new QMenu(button));
            // A split button has a separate arrow for its menu and runs its own command on the
            // main part; a menu button opens the menu wherever it is clicked and gets no click
            // handler below.
            button->setPopupMode(element.kind == RibbonElementKind::SplitButton ? QToolButton::MenuButtonPopup
                                                                                : QToolButton::InstantPopup);
        }
        if (element.kind == RibbonElementKind::ColorButton) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            QObject::connect(button, &QToolButton::clicked, this, [this, &element, id] {
                const QColor chosen = QColorDialog::getColor(
                    QColor(int(element.color & 0xFF), int((element.color >> 8) & 0xFF), int((element.color >> 16) & 0xFF)),
                    this);
                // Cancelling the dialog gives an invalid colour; the old colour then stays and no
                // command runs.
                if (!chosen.isValid()) return;
                // Packs the parts as colourSwatch unpacks them: red 255, green 128, blue 0 gives
                // 0x0080FF.
                element.color = uint32_t(chosen.red()) | (uint32_t(chosen.green()) << 8) | (uint32_t(chosen.blue()) << 16);
                syncElementWidget(element);
                runCommand(id);
            });
        } else if (element.kind != RibbonElementKind::MenuButton) {
            // A ticked button shows its tick as held down; a click must not
            // change it by itself: the tick shows what the command's update
            // gives afterwards (the command may also leave it as it was).
            QObject::connect(button, &QToolButton::clicked, this, [this, id] {
                // The command may destroy the bar, so its members are touched afterwards only if
                // this guarded pointer still holds.
                const QPointer<RibbonBar> alive(this);
                runCommand(id);
                if (!alive) return;
                // The earlier value is put back instead of false, so a click handled while an
                // outer rebuild is running does not end that rebuild's protection.
                const bool rebuilding = m_rebuilding;
                m_rebuilding = true;
                // The same command may sit in several places, so each element with this id is
                // refreshed, not just the clicked one.
                for (RibbonElement* shown : findElementsById(id)) syncElementWidget(*shown);
                m_rebuilding = rebuilding;
            });
        }
        element.widget = button;
        break;
    }
    }
    // No ribbon element takes the keyboard focus, from a click or from Tab:
    // a slider or check box that kept it after a click would take the arrow
    // keys and the space bar meant for the view or the pane the user was in.
    element.widget->setFocusPolicy(Qt::NoFocus);
    return element.widget;
}

// Copies one element's state into its widget. Callers that may reach a slider or check box set
// m_rebuilding first, since the setters below emit the same signals as user input.
void RibbonBar::syncElementWidget(RibbonElement& element) {
    // List items and application menu entries have no widget of their own; they are shown as menu
    // actions.
    if (!element.widget) return;
    element.widget->setToolTip(qtText(element.description.empty() ? element.toolTip
                                                                   : element.toolTip + L"\n" + element.description));
    element.widget->setEnabled(element.enabled);
    if (auto* slider = qobject_cast<QSlider*>(element.widget)) {
        // The range goes first because the slider clamps its value to it. Reading the value back
        // keeps the model equal to what is shown: position 15 in a range of 0 to 10 becomes 10.
        slider->setRange(element.rangeMin, element.rangeMax);
        slider->setValue(element.position);
        element.position = slider->value();
        return;
    }
    if (auto* box = qobject_cast<QCheckBox*>(element.widget)) {
        box->setText(qtText(element.text));
        box->setChecked(element.checked);
        return;
    }
    auto* button = qobject_cast<QToolButton*>(element.widget);
    if (!button) return;
    button->setText(qtText(element.text));
    // A tick taken off is taken off while the button is still checkable:
    // making it uncheckable first clears the state without a repaint, and
    // the button went on showing held down.
    if (element.checked) {
        button->setCheckable(true);
        button->setChecked(true);
    } else {
        button->setChecked(false);
        button->setCheckable(false);
    }
    if (element.kind == RibbonElementKind::ColorButton) button->setIcon(colourSwatch(element.color));
    // The list is refilled at each sync, so changed texts, ticks and enabled states of its items
    // appear with the button's own.
    if (QMenu* menu = button->menu()) fillElementMenu(menu, element, [this](int id) { runCommand(id); });
}

// Brings the widgets and the application menu up to date with the model. Call it after changing
// elements; it leaves the tabs alone, which are rebuildTabs' part.
void RibbonBar::recalcLayout() {
    m_rebuilding = true;
    for (auto& category : m_categories)
        for (auto& panel : category->m_panels)
            for (auto& element : panel->elements) syncElementWidget(*element);
    // The application menu.
    QMenu* menu = m_applicationButton->menu();
    // The menu is built anew each time; deleting the old actions also ends their connections, so
    // no command is connected twice.
    menu->clear();
    for (auto& element : m_categories[0]->m_panels[kMenuPanel]->elements) {
        if (element->kind == RibbonElementKind::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(qtText(element->text));
        action->setEnabled(element->enabled);
        const int id = element->id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    }
    // The recently used files beside the commands.
    if (!m_recentTitle.empty()) {
        // An empty title leaves the section out, even when files are set.
        menu->addSection(qtText(m_recentTitle));
        for (size_t i = 0; i < m_recentFiles.size(); ++i) {
            const QString path = qtText(m_recentFiles[i]);
            // Cuts at both kinds of slash to get the bare file name; the full path goes into the
            // tool tip and the action's data.
            const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
            // "&&" keeps an ampersand of the name from becoming a mnemonic.
            QString shown = name;
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The first file shows as 1 with that digit as its mnemonic. The name is inserted
            // last, so a percent sign in it is not taken for a placeholder.
            QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            action->setToolTip(path);
            action->setData(path);
            // File commands are numbered upwards from the first: with a first command of 100, the
            // third file runs 102.
            const int id = m_firstRecentCommand + int(i);
            QObject::connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        }
    }
    menu->setToolTipsVisible(true);
    m_rebuilding = false;
    updateGeometry();
    update();
}

// Makes the tabs again from the visible categories and keeps the active one if it is still among
// them. Removing and adding tabs emits currentChanged, which the flag makes onTabChanged ignore.
void RibbonBar::rebuildTabs() {
    m_rebuilding = true;
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    m_tabCategories.clear();
    int current = -1;
    // Starts at 1 to leave out the application category. Each tab's index is also its position in
    // m_tabCategories, and onTabChanged relies on the two staying in step.
    for (size_t i = 1; i < m_categories.size(); ++i) {
        RibbonCategory* category = m_categories[i].get();
        if (!category->m_visible) continue;
        if (category == m_active) current = int(m_tabCategories.size());
        m_tabCategories.push_back(category);
        m_tabs->addTab(qtText(category->m_title));
    }
    m_rebuilding = false;
    // When the active category has been hidden the first visible one takes over; with none visible
    // the active category becomes null.
    RibbonCategory* wanted = current >= 0 ? m_active : (m_tabCategories.empty() ? nullptr : m_tabCategories[0]);
    const bool changed = wanted != m_active;
    m_active = wanted;
    if (m_active) {
        // m_active is already set, so the signal this may emit finds nothing to change. The page
        // is set directly below because no signal comes when the tab is already current.
        m_tabs->setCurrentIndex(current >= 0 ? current : 0);
        m_pages->setCurrentWidget(m_active->m_page);
    }
    // The callback comes last, when tabs, page and active category agree, and only if the active
    // category really changed.
    if (changed && m_onCategoryChanged) m_onCategoryChanged();
}

void RibbonBar::onTabChanged(int tab) {
    // Removing the last tab reports index -1, which the range test turns away along with indices
    // that have no category.
    if (m_rebuilding || tab < 0 || tab >= int(m_tabCategories.size())) return;
    RibbonCategory* category = m_tabCategories[size_t(tab)];
    if (category == m_active) return;
    m_active = category;
    m_pages->setCurrentWidget(category->m_page);
    if (m_onCategoryChanged) m_onCategoryChanged();
}

// Activates a category through its tab. A hidden or unknown category has no tab, so the answer is
// false and nothing changes.
bool RibbonBar::setActiveCategory(RibbonCategory* category) {
    for (size_t tab = 0; tab < m_tabCategories.size(); ++tab) {
        if (m_tabCategories[tab] != category) continue;
        m_tabs->setCurrentIndex(int(tab));
        // Covers the case where the tab was already current and Qt sent no signal. If the signal
        // did arrive, the category is active by now and this call does nothing.
        onTabChanged(int(tab));
        return true;
    }
    return false;
}

void RibbonBar::showContext(int contextId, bool show) {
    bool changed = false;
    for (auto& category : m_categories) {
        // Context id 0 marks an ordinary category, which is never shown or hidden here. Skipping
        // categories already in the wanted state avoids rebuilding the tabs for a repeated call.
        if (category->m_contextId == 0 || category->m_contextId != contextId || category->m_visible == show) continue;
        category->m_visible = show;
        changed = true;
    }
    if (changed) rebuildTabs();
}

// Takes the tabs of all context categories away at once, with a single rebuild, so the category
// callback runs at most once.
void RibbonBar::hideAllContexts() {
    bool changed = false;
    for (auto& category : m_categories) {
        if (category->m_contextId == 0 || !category->m_visible) continue;
        category->m_visible = false;
        changed = true;
    }
    if (changed) rebuildTabs();
}

std::vector<RibbonElement*> RibbonBar::findElementsById(int id) const {
    std::vector<RibbonElement*> found;
    // The lambda receives itself as a parameter because it cannot name itself; this lets the
    // search go down into the items of split and menu buttons.
    auto visit = [&](RibbonElement& element, auto& self) -> void {
        if (element.kind != RibbonElementKind::Separator && element.id == id) found.push_back(&element);
        for (auto& item : element.items) self(*item, self);
    };
    // Hidden categories are searched too, so their elements can be updated before they are shown.
    // The pointers found stay owned by the bar.
    for (auto& category : m_categories)
        for (auto& panel : category->m_panels)
            for (auto& element : panel->elements) visit(*element, visit);
    return found;
}

void RibbonBar::runCommand(int id) {
    // Without a callback the command is dropped.
    if (m_onCommand) m_onCommand(id);
}

// Replaces the whole recent section and rebuilds the menu at once. The ids from firstCommand up,
// one per file, should be kept free of other commands.
void RibbonBar::setRecentFiles(const std::wstring& title, const std::vector<std::wstring>& files, int firstCommand) {
    m_recentTitle = title;
    m_recentFiles = files;
    m_firstRecentCommand = firstCommand;
    recalcLayout();
}

QMenu* RibbonBar::applicationMenu() const { return m_applicationButton->menu(); }

// Answers the scroll area that buildCategoryPage stored, not the page widget inside it.
QWidget* RibbonBar::categoryPage(const RibbonCategory* category) const { return category ? category->m_page : nullptr; }

}  // namespace platform::ui
