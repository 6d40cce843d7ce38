#pragma once
// Small routines the builder's windows share: the folder browser, flat control borders, and places
// given in twips.
#include <QFont>
#include <QRect>
#include <string>

class QListWidgetItem;
class QWidget;

namespace WindowHelpers {

// 15 twips are one device-independent pixel.
constexpr int Px(int twips) {
    return (twips + 7) / 15;
}
QRect Twips(int left, int top, int width, int height);

// 8.25-point Verdana (or what fontconfig offers in its place), bold or not, at the given size.
QFont VerdanaFont(double points = 8.25, bool bold = false);

// The chosen folder's full path without trailing "/" (the root keeps it), or "" when cancelled.
std::string BrowseFolder(QWidget* owner, const std::string& prompt);

// A list entry that names a file: it shows the name as text and keeps the file system's exact bytes,
// which the shown text cannot hold where they are not UTF-8.
void SetEntryName(QListWidgetItem* entry, const std::string& name);
std::string EntryName(const QListWidgetItem* entry);

// The kind of control as the window's control loop sees it: "ListBox", "TextBox", "FileListBox", ...
std::string TypeName(const QWidget* control);
// A flat border is a thin single line; otherwise the platform's sunken border.
void SetFlatBorder(QWidget* control, bool flat);
bool HasFlatBorder(const QWidget* control);
// Every list box and text box of the window gets a flat border; other controls keep theirs.
void FlattenControls(QWidget* window);

// Every frame of the window draws its caption on its top line, as the controls' places inside the
// frames assume, not above a line drawn a caption's height lower.
void CaptionsOnFrameLines(QWidget* window);

// The window's text boxes take keys as the old text boxes did: Tab moves on from a multi-line box
// (Ctrl+Tab puts a tab in it), an Alt key with no access key behind it types nothing, and Return
// in a one-line box presses no button.
void UseTextBoxKeys(QWidget* window);

} // namespace WindowHelpers
