#pragma once
// A printed PDF file as poppler's tools read it: whole or cut off, its pages, its text.
#include <QString>

namespace testsupport {

// The file ends with the end-of-file marker that a finished PDF writer puts last.
bool PdfEndsWhole(const QString& path);

// The value of `field` ("Pages", "Page size") as pdfinfo prints it; empty when poppler cannot read it.
QString PdfInfo(const QString& path, const QString& field);

// The text of all pages, as pdftotext finds it.
QString PdfText(const QString& path);

// The smallest left edge of a word on any page, in points from the sheet's edge; negative with no words.
double PdfLeftmostWord(const QString& path);

} // namespace testsupport
