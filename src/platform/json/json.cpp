/*
 * Keeps one cJSON tree per Document behind a Tree holder, so the header needs no cJSON type. Parse
 * and MakeTitledArray both clear the old tree before they store a new root, and HasTree and Print
 * read that root, where null means no tree.
 */
#include "platform/json/json.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>

namespace orv::platform::json {

struct Document::Tree {
    cJSON* root = nullptr;
    ~Tree() { cJSON_Delete(root); }
};

Document::Document() : tree_(std::make_unique<Tree>()) {}
Document::~Document() = default;
// A move leaves tree_ null in its source, and the other methods dereference tree_ unchecked, so a
// moved-from Document may only be destroyed or assigned to.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::Clear() {
    cJSON_Delete(tree_->root);
    tree_->root = nullptr;
}

bool Document::Parse(std::string_view text, std::string* errorAt) {
    Clear();
    // A NUL byte is never part of a JSON text.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        // substr stops at the end of the text: with a NUL at byte 90 of 100, the report holds 10
        // bytes.
        if (errorAt) *errorAt = std::string(text.substr(nul, 64));
        return false;
    }
    const char* end = nullptr;
    // The library's own nesting limit refuses documents nested deeper than it allows.
    tree_->root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, 0);
    if (tree_->root != nullptr) return true;
    if (errorAt) {
        errorAt->clear();
        if (end && end >= text.data() && end <= text.data() + text.size()) {
            const size_t at = static_cast<size_t>(end - text.data());
            *errorAt = std::string(text.substr(at, 64));
        }
    }
    return false;
}

void Document::MakeTitledArray(int count, const char* title) {
    Clear();
    cJSON* array = cJSON_CreateArray();
    // A count of zero or less still leaves an empty array as the tree.
    for (int i = 0; array && i < count; ++i) {
        cJSON* item = cJSON_CreateObject();
        if (item == nullptr) break;
        cJSON_AddStringToObject(item, "title", title ? title : "");
        cJSON_AddNumberToObject(item, "isDone", i % 2);
        cJSON_AddItemToArray(array, item);
    }
    tree_->root = array;
}

bool Document::HasTree() const { return tree_->root != nullptr; }

std::string Document::Print() const {
    if (tree_->root == nullptr) return {};
    char* text = cJSON_Print(tree_->root);
    if (text == nullptr) return {};
    std::string out(text);
    cJSON_free(text);
    return out;
}

}  // namespace orv::platform::json
