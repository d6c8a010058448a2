#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the find bar looks for in a cell's UTF-8 text: a text found anywhere in the cell, or only as
// the whole cell, with its case or without. Without case, the letters of every script are folded to
// one case, a character for a character (Unicode's simple case folding): "Ё" finds "ё", but "ё" and
// "е" stay apart, as spreadsheets keep them.
class TextMatch {
public:
    TextMatch() = default;
    TextMatch(const QString& text, bool matchCase, bool wholeCell);

    // An empty text finds nothing.
    [[nodiscard]] bool empty() const { return needle_.empty(); }
    [[nodiscard]] bool matchesCase() const { return matchCase_; }
    [[nodiscard]] bool wholeCell() const { return wholeCell_; }

    // Whether a cell holds a match; `scratch` is room for the folded cell, kept from call to call.
    [[nodiscard]] bool matches(std::string_view cell, std::string& scratch) const;
    [[nodiscard]] bool matches(std::string_view cell) const
    {
        std::string scratch;
        return matches(cell, scratch);
    }
    // A cell that holds a match with every match in it replaced, left to right; a whole-cell match
    // replaces the whole cell.
    [[nodiscard]] std::string replaced(std::string_view cell, std::string_view replacement) const;
    // Room for the folded texts that a replacement looks at, kept from call to call.
    struct Scratch {
        std::string folded;
        std::vector<std::uint32_t> origins;
        std::string foldedResult;
        std::string foldedReplacement;
    };
    // The same replaced cell written at the end of `out`; tells whether it holds a match still, which
    // it finds in the folded pieces it was made of rather than by folding it again.
    bool appendReplaced(std::string_view cell, std::string_view replacement, std::string& out,
                        Scratch& scratch) const;

private:
    std::string needle_; // UTF-8, folded unless the case counts
    bool matchCase_ = false;
    bool wholeCell_ = false;
};

// A UTF-8 text folded to one case into `folded`, a character for a character; bytes that are not
// UTF-8 are kept as they are. With `origins`, where each folded byte's character began in the text,
// and the text's end after the last. Tells whether every character kept its length in bytes, so that
// each lies where it did.
bool FoldCase(std::string_view text, std::string& folded, std::vector<std::uint32_t>* origins = nullptr);
