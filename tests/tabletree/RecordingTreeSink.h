/*
 * Records, in memory, the tree calls a table tree loader makes through ITableTreeSink, so tests
 * can compare the result with expected lines or find items in it. m_nodes owns every inserted
 * node, while the parent and child links are raw pointers, and a TreeItemId is simply a node's
 * address. The counters of resets and inserts and the lines flag let tests check which calls
 * arrived and how often.
 */
#pragma once

#include "app/workspace/TableTreeSink.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Dorvex::Test {

// A tree in memory that places items as the tree control does (sorted: before the first
// sibling whose text is greater, ignoring case) and prints itself one item a line.
class RecordingTreeSink : public Zentrova::ITableTreeSink
{
public:
    struct Node
    {
        Zentrova::TableTreeItem item;
        std::vector<Node*> children;
        bool expanded = false;
    };

    void Reset() override
    {
        ++resets;
        // Clearing m_nodes frees every node, so an id handed out before a Reset must not be used
        // after it.
        m_nodes.clear();
        m_root.children.clear();
    }
    void SetLines(bool shown) override { lines = shown; }
    Zentrova::TreeItemId Insert(Zentrova::TreeItemId parent, Zentrova::TreeInsertAt at,
                                const Zentrova::TableTreeItem& item) override
    {
        ++inserts;
        // A parent id is the address an earlier Insert returned; kTreeRoot maps to m_root, which
        // m_nodes does not own.
        Node* p = parent == Zentrova::kTreeRoot ? &m_root : reinterpret_cast<Node*>(parent);
        m_nodes.push_back(std::make_unique<Node>());
        Node* node = m_nodes.back().get();
        node->item = item;
        auto& siblings = p->children;
        switch (at) {
        case Zentrova::TreeInsertAt::First:
            siblings.insert(siblings.begin(), node);
            break;
        case Zentrova::TreeInsertAt::Last:
            siblings.push_back(node);
            break;
        case Zentrova::TreeInsertAt::Sorted: {
            // The new item goes before the first sibling that is greater ignoring ASCII case, so
            // equal texts go after the existing ones: inserting "b" into a, B, c places it between
            // B and c.
            auto it = std::find_if(siblings.begin(), siblings.end(),
                                   [&](const Node* n) { return Lower(n->item.text) > Lower(item.text); });
            siblings.insert(it, node);
            break;
        }
        }
        return reinterpret_cast<Zentrova::TreeItemId>(node);
    }
    void Expand(Zentrova::TreeItemId item) override { reinterpret_cast<Node*>(item)->expanded = true; }
    // Only unlinks the children; their nodes stay in m_nodes until Reset.
    void DeleteChildren(Zentrova::TreeItemId item) override
    {
        (item == Zentrova::kTreeRoot ? &m_root : reinterpret_cast<Node*>(item))->children.clear();
    }

    // "text [image]" per item, indented two blanks per level; "+" after an expanded item.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> result;
        Print(m_root, 0, result);
        return result;
    }
    const Node& Root() const { return m_root; }
    // The first item whose text is the given one, depth first.
    const Node* Find(const std::u16string& text) const { return Find(m_root, text); }

    bool lines = false;
    int resets = 0;
    int inserts = 0;

private:
    static std::u16string Lower(std::u16string text)
    {
        // Folds only A to Z, so other letters compare by code unit.
        for (auto& c : text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        return text;
    }
    static const Node* Find(const Node& node, const std::u16string& text)
    {
        for (const Node* child : node.children) {
            if (child->item.text == text)
                return child;
            if (const Node* found = Find(*child, text))
                return found;
        }
        return nullptr;
    }
    static void Print(const Node& node, int depth, std::vector<std::string>& out)
    {
        for (const Node* child : node.children) {
            std::string text(static_cast<std::size_t>(depth) * 2, ' ');
            // Code units outside ASCII print as '?' so lines compare as plain std::string.
            for (char16_t c : child->item.text)
                text += c < 0x80 ? static_cast<char>(c) : '?';
            if (child->item.image != Zentrova::TableTreeItem::kNoImage)
                text += " [" + std::to_string(child->item.image) + "]";
            if (child->expanded)
                text += " +";
            out.push_back(text);
            Print(*child, depth + 1, out);
        }
    }

    Node m_root;
    std::vector<std::unique_ptr<Node>> m_nodes;
};

} // namespace Dorvex::Test
