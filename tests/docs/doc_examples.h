#pragma once
// The marked examples of a Markdown document: a line "<!-- example: NAME -->" followed by a fenced
// code block or a table. Byte blocks are written in the document's byte notation:
//   3C 21        bytes in hexadecimal, two upper-case digits each
//   "text"       the text's bytes as they stand (UTF-8 in the document), no escapes; " itself is 22
//   108*(0D 0A)  the item or the bracketed group, that many times
//   {name}       the bytes of the example of that name
//   # ...        a comment to the end of the line (outside a quoted text)
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace docexamples {

struct Example {
    std::string name;
    int line = 0;                   // of the marker, from 1
    std::vector<std::string> lines; // the block's lines without the fences, or the table's rows
    bool table = false;
};

class NotationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Document {
public:
    // Throws NotationError for a marker without its block or a name used twice.
    static Document Read(const std::string& path);

    const std::map<std::string, Example>& examples() const { return examples_; }
    const Example& example(const std::string& name) const;
    // The example's block in the byte notation, with references resolved.
    std::string bytes(const std::string& name) const;
    // One line of the notation (references resolved).
    std::string lineBytes(const std::string& line) const;
    // A table's cells, row by row, without the header row and the rule under it; `code` cells
    // lose their backticks.
    std::vector<std::vector<std::string>> rows(const std::string& name) const;

private:
    std::string parse(const std::string& text, int depth) const;

    std::map<std::string, Example> examples_;
};

// The bytes in the notation: quoted texts for runs of printable ASCII, hexadecimal for the rest, long
// runs of one byte or of CR LF counted; for messages that show what the code wrote.
std::string Notation(const std::string& bytes);

} // namespace docexamples
