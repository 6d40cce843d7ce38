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
