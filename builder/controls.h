#pragma once
// Controls of the builder's windows that Qt has no exact counterpart for.
#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QWidget>
#include <string>
#include <vector>

// A label that reports a click (the "?" help labels and the About tab's warning label).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A rectangle: an outline, or filled solid.
class Shape : public QWidget {
    Q_OBJECT
public:
    Shape(QWidget* parent, bool filled, QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool filled_;
    QColor color_;
};

// The progress label that lies on the progress bar: its own colour over the track, and a second
// colour where the fill lies under it, so that the text stays readable at every width of the fill.
class BarLabel : public QLabel {
    Q_OBJECT
public:
    BarLabel(const QString& text, QColor color, QColor overFill);
    void setFill(QWidget* fill); // a sibling drawn under the label

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QColor overFill_;
    QWidget* fill_ = nullptr;
};

// Rows of one height in a list box, and the box cut down to the whole rows that fit its height, so
// that no entry shows only in part; the box's frame as it stands counts. Long names are cut short.
void FitWholeRows(QListWidget* list, int rowHeight);
// The height of a row that carries a check box before its name.
int CheckRowHeight(const QListWidget* list);

// The files of one folder whose names match a pattern, one entry each, as the listing orders them.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent);
    void setPath(const std::string& folder); // re-reads the folder
    void setPattern(const std::string& pattern);
    std::string Path() const { return path_; }
    std::string Pattern() const { return pattern_; }
    int ListIndex() const; // the selected entry, -1 when none
    std::string List(int index) const;
    void Refresh();
    // Rows one line of the font high, and the box cut down to the whole rows that fit its height,
    // so that no entry shows only in part.
    void FitWholeRows();
    int RowHeight() const;

private:
    std::string path_;
    std::string pattern_ = "*.*";
};

class TabControl;

// One page of the tab control. Its controls are placed relative to the tab control's top-left
// corner, tab row included, and move with the page wherever the style puts it.
class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(TabControl* tabs);
    void place(QWidget* control, const QRect& inTabControl);
    void relayout();

private:
    TabControl* tabs_;
    std::vector<std::pair<QWidget*, QRect>> placed_;
};

// The tab control: tells its pages where they lie after every layout pass.
class TabControl : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
    TabPage* addPage(const QString& caption);
    // Where the page area starts inside the tab control (after a layout pass).
    QPoint PageOrigin() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayoutPages();
    std::vector<TabPage*> pages_;
};
