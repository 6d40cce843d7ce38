/*
 * Reads byte examples from a Markdown document, turns their notation into bytes, and writes bytes
 * back in that notation. Document::Read finds example markers, each followed by a fenced block or
 * a table, and stores their lines by name. bytes, lineBytes and parse strip comments, join the
 * lines and pass the text to Parser, which reads quoted text, bracketed groups, references to
 * other examples, counted repeats and hex bytes. Notation writes bytes as tokens of those same
 * forms, and every notation fault is a NotationError.
 */
#include "doc_examples.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace docexamples {
namespace {

// Each double quote toggles the quoted state, so a # inside quotes is kept while an unquoted #
// drops the rest of the line.
std::string StripComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// text_ and document_ are references, so the text must outlive the parser; the temporaries built
// for it here last until the end of their full expression.
class Parser {
public:
    Parser(const std::string& text, const Document& document, int depth)
        : text_(text), document_(document), depth_(depth) {}

    // Joins the bytes of items until the text ends or a ')' comes; a group must end at its ')',
    // which is consumed, and the top level must never meet one.
    std::string sequence(bool inGroup) {
        std::string out;
        for (;;) {
            skipSpace();
            if (at_ >= text_.size()) {
                if (inGroup)
                    fail("a group without its closing bracket");
                return out;
            }
            if (text_[at_] == ')') {
                if (!inGroup)
                    fail("a closing bracket without its group");
                ++at_;
                return out;
            }
            out += item(true);
        }
    }

private:
    // The first character picks the form; countAllowed is false after N*, so 2*3*00 fails: 3 is
    // read as a word, its * is not taken as a count, and 3 is not a two-digit byte.
    std::string item(bool countAllowed) {
        const char c = text_[at_];
        if (c == '"') {
            const auto end = text_.find('"', at_ + 1);
            // Join ends every line with a newline, so a quote must close on its own line, and
            // quoted text cannot hold a double quote.
            if (end == std::string::npos || text_.find('\n', at_) < end)
                fail("a quoted text that does not end on its line");
            std::string quoted = text_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return quoted;
        }
        if (c == '(') {
            ++at_;
            return sequence(true);
        }
        if (c == '{') {
            const auto end = text_.find('}', at_);
            if (end == std::string::npos)
                fail("a reference without its closing brace");
            const std::string name = text_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            // A reference parses at depth + 1, and a parser at depth 9 that meets one fails, so an
            // example that refers to itself ends in an error instead of endless recursion.
            if (depth_ > 8)
                fail("references nested too deep");
            return Parser(Join(document_.example(name).lines), document_, depth_ + 1).sequence(false);
        }
        // A run of letters and digits is either a count before * or a byte.
        std::size_t end = at_;
        while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end])))
            ++end;
        const std::string word = text_.substr(at_, end - at_);
        if (countAllowed && end < text_.size() && text_[end] == '*') {
            if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
                fail("a count that is not a decimal number: " + word);
            at_ = end + 1;
            const std::string once = item(false);
            std::string out;
            // A count of 0 yields no bytes; 3*(0D 0A) yields six.
            for (unsigned long i = std::stoul(word); i > 0; --i)
                out += once;
            return out;
        }
        // Only upper-case digits are accepted, so 0a fails; the message shows up to 12 characters
        // from the item's start.
        if (word.size() != 2 || !IsUpperHex(word[0]) || !IsUpperHex(word[1]))
            fail("not a byte in two upper-case hexadecimal digits: '" + text_.substr(at_, 12) + "'");
        at_ = end;
        return std::string(1, static_cast<char>(std::stoi(word, nullptr, 16)));
    }

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    [[noreturn]] void fail(const std::string& why) const { throw NotationError(why); }

public:
    // Every line, the last included, ends with a newline after its comment is removed.
    static std::string Join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += StripComment(line) + "\n";
        return text;
    }

private:
    const std::string& text_;
    const Document& document_;
    int depth_;
    std::size_t at_ = 0;
};

} // namespace

// Markers are matched on trimmed lines and need at least one character of name; the next non-blank
// line decides between block and table, and the 1-based marker line is kept for messages.
Document Document::Read(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw NotationError("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    static const std::string opening = "<!-- example: ", closing = " -->";
    Document document;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.rfind(opening, 0) != 0 || line.size() <= opening.size() + closing.size() ||
            line.compare(line.size() - closing.size(), closing.size(), closing) != 0)
            continue;
        Example example;
        example.name = line.substr(opening.size(), line.size() - opening.size() - closing.size());
        example.line = static_cast<int>(i + 1);
        std::size_t j = i + 1;
        while (j < lines.size() && Trim(lines[j]).empty())
            ++j;
        // A fence is any trimmed line starting with ```, so text after the closing backticks is
        // ignored.
        auto fence = [&](std::size_t at) { return Trim(lines[at]).rfind("```", 0) == 0; };
        if (j < lines.size() && fence(j)) {
            for (++j; j < lines.size() && !fence(j); ++j)
                example.lines.push_back(lines[j]);
            if (j == lines.size())
                throw NotationError("example " + example.name + ": its block does not end");
        } else if (j < lines.size() && lines[j].rfind("|", 0) == 0) {
            example.table = true;
            for (; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j)
                example.lines.push_back(lines[j]);
        } else {
            throw NotationError("example " + example.name + " (line " + std::to_string(i + 1) +
                                "): no block or table follows");
        }
        // emplace does not overwrite, so a second example with the same name is an error.
        if (!document.examples_.emplace(example.name, example).second)
            throw NotationError("example " + example.name + " is named twice");
    }
    return document;
}

const Example& Document::example(const std::string& name) const {
    const auto found = examples_.find(name);
    if (found == examples_.end())
        throw NotationError("no example named " + name);
    return found->second;
}

// Notation errors are thrown again with the example name and marker line in front.
std::string Document::bytes(const std::string& name) const {
    const Example& e = example(name);
    try {
        return parse(Parser::Join(e.lines), 0);
    } catch (const NotationError& error) {
        throw NotationError("example " + name + " (line " + std::to_string(e.line) + "): " + error.what());
    }
}

std::string Document::lineBytes(const std::string& line) const {
    return parse(Parser::Join({line}), 0);
}

std::string Document::parse(const std::string& text, int depth) const {
    return Parser(text, *this, depth).sequence(false);
}

// The first two table lines are skipped. Each row drops its leading | and splits at |, then its
// cells are trimmed and lose surrounding backticks: | `0D` | x | gives 0D and x, with no empty
// cell for the trailing |.
std::vector<std::vector<std::string>> Document::rows(const std::string& name) const {
    const Example& e = example(name);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 2; i < e.lines.size(); ++i) {
        std::vector<std::string> cells;
        std::stringstream line(e.lines[i].substr(1));
        for (std::string cell; std::getline(line, cell, '|');) {
            cell = Trim(cell);
            if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// At each position it tries, in order: four or more CR LF pairs as N*(0D 0A), eight or more equal
// bytes as N*HH, three or more printable characters without a double quote as quoted text, else
// one hex byte; each token is a form Parser reads.
std::string Notation(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = 0;
    auto put = [&](const std::string& token) {
        // Tokens are separated by a space, and a line breaks before a token that would pass column
        // 100; at column 0 a token is placed whatever its length.
        if (column > 0 && column + token.size() > 100) {
            out += "\n";
            column = 0;
        } else if (column > 0) {
            out += " ";
            ++column;
        }
        out += token;
        column += token.size();
    };
    auto printable = [](char c) { return c >= 0x20 && c < 0x7f && c != '"'; };
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        std::size_t pairs = 0;
        while (i + 2 * pairs + 1 < bytes.size() && bytes.compare(i + 2 * pairs, 2, "\r\n") == 0)
            ++pairs;
        if (pairs >= 4) {
            put(std::to_string(pairs) + "*(0D 0A)");
            i += 2 * pairs;
            continue;
        }
        if (run >= 8) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            put(std::to_string(run) + "*" + kDigits[byte >> 4] + kDigits[byte & 15]);
            i += run;
            continue;
        }
        std::size_t text = 0;
        // Quoted text stops at 90 characters, so its token of at most 92 fits a line; runs are
        // checked only from the current position, so printable bytes before a repeat absorb it
        // into the text.
        while (i + text < bytes.size() && printable(bytes[i + text]) && text < 90)
            ++text;
        if (text >= 3) {
            put("\"" + bytes.substr(i, text) + "\"");
            i += text;
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        put(std::string{kDigits[byte >> 4], kDigits[byte & 15]});
        ++i;
    }
    return out;
}

} // namespace docexamples
