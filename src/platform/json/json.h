// JSON documents held as trees: parse a text (nesting depth bounded), build the small test
// document of the web pages, and print a tree back as text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orv::platform::json {

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Replaces the tree with the parsed text. False, with no tree and *errorAt holding the text
    // from where parsing stopped (at most 64 bytes), when it is not JSON or nests too deep.
    bool Parse(std::string_view text, std::string* errorAt = nullptr);
    // An array of `count` objects {"title": title, "isDone": i mod 2}.
    void MakeTitledArray(int count, const char* title);
    bool HasTree() const;
    // The tree as formatted text (empty without a tree).
    std::string Print() const;
    void Clear();

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

}  // namespace orv::platform::json
