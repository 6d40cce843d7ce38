/*
 * Reads printed PDF files through poppler's command-line tools. Run gives a tool's standard
 * output, or nothing when the tool fails or takes longer than 60 seconds. PdfInfo and
 * PdfLeftmostWord parse that text, and PdfEndsWhole reads the end of the file directly.
 */
#include "pdf_file.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace testsupport {
namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A non-zero exit code also gives an empty string, so a file poppler cannot read looks like
    // one with no output.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool PdfEndsWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    // Reads only the last 16 bytes; trimming them allows a newline after %%EOF.
    file.seek(file.size() - 16);
    return file.read(16).trimmed().endsWith("%%EOF");
}

QString PdfInfo(const QString& path, const QString& field) {
    // The field is escaped and anchored at the start of a line, so "Pages" matches the line
    // "Pages:   3" and gives "3", not some line that merely contains the word.
    const auto match = QRegularExpression("^" + QRegularExpression::escape(field) + R"(:\s*(.*)$)",
                                          QRegularExpression::MultilineOption)
                           .match(Run("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString PdfText(const QString& path) {
    return Run("pdftotext", {path, "-"});
}

double PdfLeftmostWord(const QString& path) {
    double leftmost = -1;
    const QString boxes = Run("pdftotext", {"-bbox", path, "-"});
    // With -bbox pdftotext writes each word as an element with its box, and xMin is its left edge.
    for (const auto& match : QRegularExpression(R"re(<word xMin="([0-9.]+)")re").globalMatch(boxes)) {
        const double left = match.captured(1).toDouble();
        // The first word sets the starting value; after that the smaller one is kept, so left
        // edges 72.0 and 54.5 give 54.5.
        leftmost = leftmost < 0 ? left : std::min(leftmost, left);
    }
    return leftmost;
}

} // namespace testsupport
