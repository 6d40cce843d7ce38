/*
 * Custom widgets for the builder's windows: a label that reports a click, a drawn rectangle, a
 * two-colour label for the progress bar, list rows of one fixed height, a list of one folder's
 * files, and a tab control whose pages place controls in tab-control coordinates. BarLabel watches
 * a sibling fill widget through an event filter and repaints whenever that widget moves, resizes,
 * shows or hides. Each TabPage records its controls' rectangles relative to the tab control and
 * subtracts PageOrigin. TabControl asks every page to do this again after each resize and show,
 * because the page area's position is known only once Qt has laid out the tab control.
 */
#include "controls.h"

#include "dir_listing.h"
#include "modmain.h"
#include "window_helpers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <algorithm>

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts, so moving off the label before letting
    // go gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

Shape::Shape(QWidget* parent, bool filled, QColor color) : QWidget(parent), filled_(filled), color_(color) {
    // Mouse events pass through to whatever lies under the rectangle.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (filled_) {
        painter.fillRect(rect(), color_);
    } else {
        painter.setPen(QPen(color_, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen on rect() would draw the right and bottom edges just outside the widget,
        // so the rectangle is shrunk by one: a 100×20 shape is outlined from (0,0) to (99,19).
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

BarLabel::BarLabel(const QString& text, QColor color, QColor overFill)
    : QLabel(text), color_(color), overFill_(overFill) {
    // Clicks pass through the label to the bar beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarLabel::setFill(QWidget* fill) {
    fill_ = fill;
    // A sibling's geometry changes do not repaint the label by themselves, so the filter catches
    // them. The fill must not be null, since it is used at once.
    fill_->installEventFilter(this);
}

bool BarLabel::eventFilter(QObject* watched, QEvent* event) {
    // The filter only schedules a repaint; the event is passed on, never consumed.
    if (watched == fill_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                             event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    return QLabel::eventFilter(watched, event);
}

void BarLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The text is laid out inside the margin on every side, as QLabel lays out its own text.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(color_);
    painter.drawText(area, static_cast<int>(alignment()), text());
    // The two rectangles can only be compared when both widgets share a parent, because only then
    // are their geometries in the same coordinates.
    if (!fill_ || fill_->isHidden() || fill_->parentWidget() != parentWidget())
        return;
    // The fill's rectangle is moved into the label's coordinates and cut to the label. Example: a
    // label at (10,5) that is 100 wide, and a fill at (10,5) that is 40 wide, give (0,0,40,h). The
    // first 40 pixels of the text are then drawn again in the second colour.
    const QRect under = fill_->geometry().translated(-pos()) & rect();
    if (under.isEmpty())
        return;
    painter.setClipRect(under);
    painter.setPen(overFill_);
    painter.drawText(area, static_cast<int>(alignment()), text());
}

namespace {

class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(QListWidget* list, int rowHeight) : QStyledItemDelegate(list), rowHeight_(rowHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width comes from the default delegate, and the height is forced to the given row
        // height.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
    }

private:
    int rowHeight_;
};

} // namespace

void FitWholeRows(QListWidget* list, int rowHeight) {
    // The delegate has the list as its parent, so the list owns it. A list that already has a
    // RowDelegate keeps the one it has.
    if (!dynamic_cast<RowDelegate*>(list->itemDelegate()))
        list->setItemDelegate(new RowDelegate(list, rowHeight));
    list->setUniformItemSizes(true);
    // A scroll bar along the foot would cover part of the last row; long names are cut short instead.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * list->frameWidth();
    // Example: a list 205 high with a 1-pixel frame and 18-pixel rows gives (205-2)/18 = 11 rows
    // and a new height of 11*18+2 = 200. A list shorter than one row still keeps one row.
    const int rows = std::max(1, (list->height() - frame) / rowHeight);
    list->resize(list->width(), rows * rowHeight + frame);
}

int CheckRowHeight(const QListWidget* list) {
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list);
    // A row must fit both the text and the check indicator, plus 2 pixels. Example: a 16-pixel
    // font and a 13-pixel indicator give 18.
    return std::max(list->fontMetrics().height(), indicator) + 2;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes let Qt measure one row instead of every row.
    setUniformItemSizes(true);
}

int FileListBox::RowHeight() const {
    // One line of the font, because these rows carry no check box.
    return fontMetrics().height();
}

void FileListBox::FitWholeRows() {
    ::FitWholeRows(this, RowHeight());
}

void FileListBox::setPath(const std::string& folder) {
    path_ = folder;
    Refresh();
}

void FileListBox::setPattern(const std::string& pattern) {
    pattern_ = pattern;
    Refresh();
}

int FileListBox::ListIndex() const {
    const auto selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

std::string FileListBox::List(int index) const {
    return WindowHelpers::EntryName(item(index));
}

void FileListBox::Refresh() {
    // The old entries go first, so a list with no folder set stays empty.
    clear();
    if (path_.empty())
        return;
    // The pattern is appended to the folder as AddBackslash returns it, and the names come back in
    // the listing's order.
    for (const std::string& name : platform::ListFiles(ModMain::AddBackslash(path_) + pattern_)) {
        auto* entry = new QListWidgetItem;
        WindowHelpers::SetEntryName(entry, name);
        addItem(entry);
    }
}

// The page starts without a parent; addTab reparents it into the tab control.
TabPage::TabPage(TabControl* tabs) : QWidget(nullptr), tabs_(tabs) {}

void TabPage::place(QWidget* control, const QRect& inTabControl) {
    control->setParent(this);
    // The rectangle is kept so that relayout can repeat the translation whenever the page origin
    // moves.
    placed_.emplace_back(control, inTabControl);
    const QPoint origin = tabs_->PageOrigin();
    // Example: with the page origin at (0,24), a control placed at (10,30) in the tab control
    // lands at (10,6) on the page.
    control->setGeometry(inTabControl.translated(-origin));
}

void TabPage::relayout() {
    const QPoint origin = tabs_->PageOrigin();
    for (auto& [control, where] : placed_)
        control->move(where.topLeft() - origin); // sizes may change later (the progress fill)
}

TabPage* TabControl::addPage(const QString& caption) {
    auto* page = new TabPage(this);
    addTab(page, caption);
    pages_.push_back(page);
    return page;
}

QPoint TabControl::PageOrigin() const {
    // Every page shares the stack's place; the page fills the stack.
    if (const auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return stack->geometry().topLeft();
    // With no stacked widget found, the origin is (0,0).
    return {};
}

void TabControl::resizeEvent(QResizeEvent* event) {
    // The base class lays the tab control out first, so the stack's geometry is current before the
    // pages move their controls.
    QTabWidget::resizeEvent(event);
    relayoutPages();
}

void TabControl::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    // On show, the first layout pass has placed the stack, so the controls move to their final
    // places.
    relayoutPages();
}

void TabControl::relayoutPages() {
    for (TabPage* page : pages_)
        page->relayout();
}
