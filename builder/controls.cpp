#include "controls.h"

#include "dir_listing.h"
#include "modmain.h"
#include "window_helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

Shape::Shape(QWidget* parent, bool filled, QColor color) : QWidget(parent), filled_(filled), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (filled_) {
        painter.fillRect(rect(), color_);
    } else {
        painter.setPen(QPen(color_, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    clear();
    if (path_.empty())
        return;
    for (const std::string& name : platform::ListFiles(ModMain::AddBackslash(path_) + pattern_)) {
        auto* entry = new QListWidgetItem;
        WindowHelpers::SetEntryName(entry, name);
        addItem(entry);
    }
}

TabPage::TabPage(TabControl* tabs) : QWidget(nullptr), tabs_(tabs) {}

void TabPage::place(QWidget* control, const QRect& inTabControl) {
    control->setParent(this);
    placed_.emplace_back(control, inTabControl);
    const QPoint origin = tabs_->PageOrigin();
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
    return {};
}

void TabControl::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    relayoutPages();
}

void TabControl::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    relayoutPages();
}

void TabControl::relayoutPages() {
    for (TabPage* page : pages_)
        page->relayout();
}
