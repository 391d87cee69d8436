/*
 * Turns the text of a git graph into branches and commits by replaying it line by line, much as
 * git would run the commands. run reads the direction from the header and hands each remaining
 * line to statement, which acts on the current branch: commits, merges and cherry-picks go through
 * add_commit, which moves that branch's head. Branches and commits refer to each other by their
 * index in the graph, with maps from names and ids to those indices. The first failure is kept in
 * m_error, ends the parse and is returned in place of the graph.
 */
#include "gitgraph_parser.h"

#include "source_preamble.h"
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace mermaid {

namespace {

// The cast matters: std::isspace is undefined for negative values, which bytes of non-ASCII text
// can be where char is signed.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

// The options a statement can carry: "id: \"x\"", "tag: \"v1\"", "type: HIGHLIGHT",
// "order: 2", "parent: \"y\"".
struct Options {
    // Unset means the option was not written, which callers tell apart from a value. A repeated
    // option overwrites the earlier one, except that tags add up.
    std::optional<std::string> id, type, parent, order;
    std::vector<std::string> tags;
};

// Meant for a single run, which moves the graph out at the end. Views into m_body are handed
// between the methods, so the text has to outlive the parser.
class GitParser {
public:
    GitParser(std::string_view body, std::size_t offset, const GitGraphOptions& options)
        : m_body(body)
        , m_pos(offset) {
        // The main branch exists before any statement, at index 0 and without a head, and
        // m_current starts on it. A first `commit` therefore needs no `branch` before it.
        m_graph.branches.push_back({options.main_branch, options.main_branch_order, {}});
        m_branch_index[options.main_branch] = 0;
    }

    std::variant<GitGraph, ParseError> run() {
        std::size_t end = line_end(m_pos);
        std::string_view header = m_body.substr(m_pos, end - m_pos);
        // Skips the diagram keyword, which ends at a space or a colon. "gitGraph TB:" leaves "TB:"
        // and then "TB"; "gitGraph:" leaves nothing, so the direction keeps its default, as it
        // does for LR.
        std::size_t word = 0;
        while (word < header.size() && !is_space(header[word]) && header[word] != ':')
            ++word;
        std::string_view rest = trim(header.substr(word));
        if (rest.ends_with(':'))
            rest = trim(rest.substr(0, rest.size() - 1));
        if (rest == "TB")
            m_graph.direction = GitDirection::TopBottom;
        else if (rest == "BT")
            m_graph.direction = GitDirection::BottomTop;
        else if (!rest.empty() && rest != "LR")
            fail(rest, unexpected(rest) + ", expected LR:, TB: or BT:");
        m_pos = end;
        while (!m_error && m_pos < m_body.size()) {
            // m_pos stands on the newline that ended the previous line; this steps over it.
            ++m_pos;
            end = line_end(m_pos);
            std::string_view line = trim(m_body.substr(m_pos, end - m_pos));
            // One closing semicolon is dropped before the tests below, so a line holding just ";"
            // counts as blank.
            if (line.ends_with(';'))
                line = trim(line.substr(0, line.size() - 1));
            if (!line.empty() && !line.starts_with("%%"))
                statement(line);
            m_pos = end;
        }
        // A graph built up to the point of failure is not returned.
        if (m_error)
            return *m_error;
        return std::move(m_graph);
    }

private:
    // Gives the end of the text when no newline follows, so the last line needs none.
    std::size_t line_end(std::size_t from) const {
        std::size_t end = m_body.find('\n', from);
        return end == std::string_view::npos ? m_body.size() : end;
    }

    // Keeps the first error and ignores later ones. `at` must be a view into m_body, because the
    // position comes from the distance between the two data pointers; a view of a copied string
    // would give a meaningless line.
    void fail(std::string_view at, std::string what) {
        if (m_error)
            return;
        auto [line, column] = line_and_column(m_body, at.data() - m_body.data());
        m_error = ParseError{std::move(what), line, column};
    }

    // The text after a keyword, or a view with null data() when the line does not start with it as
    // a whole word. Callers test data() rather than empty(): a bare "commit" matches and gives an
    // empty view at the line's end, while "commits" does not match.
    static std::string_view after(std::string_view line, std::string_view keyword) {
        if (!line.starts_with(keyword))
            return {};
        std::string_view rest = line.substr(keyword.size());
        if (!rest.empty() && !is_space(rest.front()))
            return {};
        return rest.empty() ? line.substr(line.size()) : trim(rest);
    }

    // A branch name: a word, or a quoted string.
    std::string name(std::string_view& s) {
        s = trim(s);
        if (!s.empty() && s.front() == '"') {
            // Within quotes a name may hold spaces. There are no escapes, so the next quote ends
            // it.
            std::size_t close = s.find('"', 1);
            if (close == std::string_view::npos) {
                fail(s, "unterminated string, expected '\"'");
                return {};
            }
            std::string out(s.substr(1, close - 1));
            s.remove_prefix(close + 1);
            return out;
        }
        // `s` is left just after the name, ready for options: "dev order: 2" yields "dev" and
        // leaves " order: 2".
        std::size_t n = 0;
        while (n < s.size() && !is_space(s[n]))
            ++n;
        std::string out(s.substr(0, n));
        s.remove_prefix(n);
        if (out.empty())
            fail(s, "unexpected end of line, expected a branch name");
        return out;
    }

    // Reads "key: value" pairs until the text runs out. An empty result means that an error has
    // been recorded, so callers just return.
    std::optional<Options> options(std::string_view s,
                                   std::initializer_list<std::string_view> allowed) {
        Options o;
        while (!m_error) {
            s = trim(s);
            if (s.empty())
                return o;
            // The key is all the text before the next colon. In "foo id: x" it is "foo id", which
            // is not allowed, and the message then quotes the first word, "foo".
            std::size_t colon = s.find(':');
            std::string_view key = trim(s.substr(0, colon));
            bool known = false;
            for (std::string_view a : allowed)
                known = known || key == a;
            if (colon == std::string_view::npos || !known) {
                std::string expected;
                for (std::string_view a : allowed)
                    expected += (expected.empty() ? "" : ", ") + std::string(a) + ":";
                fail(s, unexpected(s.substr(0, s.find_first_of(" :"))) + ", expected " + expected);
                return std::nullopt;
            }
            s = trim(s.substr(colon + 1));
            std::string value;
            if (!s.empty() && s.front() == '"') {
                // The scan resumes after the closing quote, so colons and spaces inside a quoted
                // value are not taken for the next key.
                std::size_t close = s.find('"', 1);
                if (close == std::string_view::npos) {
                    fail(s, "unterminated string, expected '\"'");
                    return std::nullopt;
                }
                value = std::string(s.substr(1, close - 1));
                s.remove_prefix(close + 1);
            } else {
                std::size_t n = 0;
                while (n < s.size() && !is_space(s[n]))
                    ++n;
                value = std::string(s.substr(0, n));
                if (value.empty()) {
                    fail(s, "unexpected end of line, expected a value for " + quote_token(key));
                    return std::nullopt;
                }
                s.remove_prefix(n);
            }
            // `key` still views the source line, so moving `s` forward has not changed it. A `msg`
            // value is accepted for commits but not stored.
            if (key == "id")
                o.id = value;
            else if (key == "tag")
                o.tags.push_back(value);
            else if (key == "type")
                o.type = value;
            else if (key == "parent")
                o.parent = value;
            else if (key == "order")
                o.order = value;
        }
        return std::nullopt;
    }

    // Names are case-sensitive and a missing type counts as NORMAL. Merge and cherry-pick cannot
    // be asked for here; their statements set those types.
    std::optional<CommitType> commit_type(std::string_view at,
                                          const std::optional<std::string>& t) {
        if (!t || *t == "NORMAL")
            return CommitType::Normal;
        if (*t == "REVERSE")
            return CommitType::Reverse;
        if (*t == "HIGHLIGHT")
            return CommitType::Highlight;
        fail(at, unexpected(*t) + ", expected NORMAL, REVERSE or HIGHLIGHT");
        return std::nullopt;
    }

    // Ids the reference makes at random; ours come from the sequence number so that the same
    // text draws the same picture.
    std::string generated_id() const {
        // Mixes in the seed byte by byte; unsigned overflow wraps, so the result is well defined.
        // The mask keeps 28 bits, exactly seven hex digits. The third commit's id thus looks like
        // "2-" plus seven digits, and the count in front keeps generated ids apart from each
        // other.
        std::uint32_t hash = 2166136261u;
        std::string seed =
            std::to_string(m_graph.commits.size()) + "/" + m_graph.branches[m_current].name;
        for (char c : seed)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%07x", hash & 0xfffffff);
        return std::to_string(m_graph.commits.size()) + "-" + hex;
    }

    // The one place where commits enter the graph. Callers must fill in `parents` first, since the
    // current branch's head moves to the new commit here.
    bool add_commit(std::string_view at, GitCommit commit, const char* statement) {
        if (m_graph.commits.size() >= kMaxGitCommits) {
            fail(at, "too many commits (at most " + std::to_string(kMaxGitCommits) + ")");
            return false;
        }
        if (commit.id.empty())
            commit.id = generated_id();
        // Checked after the id is generated, because a written id could equal a generated one.
        if (m_commit_index.contains(commit.id)) {
            fail(at, std::string("Incorrect usage of \"") + statement + "\". Commit with id:" +
                         commit.id + " already exists, use different custom Id");
            return false;
        }
        commit.branch = m_current;
        // size() before the push is the index the commit is about to get, so the map and the head
        // have to be set before push_back.
        m_commit_index[commit.id] = m_graph.commits.size();
        m_graph.branches[m_current].head = m_graph.commits.size();
        m_graph.commits.push_back(std::move(commit));
        return true;
    }

    // Empty while the current branch has no commit, which makes the new commit a root.
    std::vector<std::size_t> head_parent() const {
        if (auto head = m_graph.branches[m_current].head)
            return {*head};
        return {};
    }

    void statement(std::string_view line) {
        // Titles and accessibility texts are passed over without effect. The first two are matched
        // by prefix because a colon may follow directly; "title" has to be a separate word.
        if (line.starts_with("accTitle") || line.starts_with("accDescr") ||
            after(line, "title").data())
            return;
        if (auto rest = after(line, "commit"); rest.data()) {
            auto o = options(rest, {"id", "type", "tag", "msg"});
            if (!o)
                return;
            auto type = commit_type(rest, o->type);
            if (!type)
                return;
            GitCommit commit;
            // Left empty when no id is written, which makes add_commit generate one; custom_id
            // remembers the difference for the layout, which hides generated merge ids.
            commit.id = o->id.value_or("");
            commit.custom_id = o->id.has_value();
            commit.type = *type;
            commit.tags = o->tags;
            commit.parents = head_parent();
            add_commit(line, std::move(commit), "commit");
            return;
        }
        if (auto rest = after(line, "branch"); rest.data()) {
            std::string branch = name(rest);
            if (m_error)
                return;
            auto o = options(rest, {"order"});
            if (!o)
                return;
            // The name is tested before the branch count, so at the limit a repeated name is still
            // reported as a repeat.
            if (m_branch_index.contains(branch))
                return fail(line, "Trying to create an existing branch. (Help: Either use a new "
                                  "name if you want create a new branch or try using \"checkout " +
                                      branch + "\")");
            if (m_graph.branches.size() >= kMaxGitBranches)
                return fail(line,
                            "too many branches (at most " + std::to_string(kMaxGitBranches) + ")");
            std::optional<double> order;
            if (o->order) {
                double value = 0;
                auto [ptr, ec] =
                    std::from_chars(o->order->data(), o->order->data() + o->order->size(), value);
                // The whole value must be a number, so "2x" is refused. from_chars also accepts
                // "inf" and "nan"; the finite test keeps them out, as a NaN key would break the
                // ordering that the lane sort needs.
                if (ec != std::errc() || ptr != o->order->data() + o->order->size() ||
                    !std::isfinite(value))
                    return fail(rest, unexpected(*o->order) + ", expected a number for order");
                order = value;
            }
            // A new branch starts at the current head.
            m_branch_index[branch] = m_graph.branches.size();
            // The head is copied, so both branches point at the same commit until one of them
            // moves on. It stays unset if the current branch has no commit yet. Creating a branch
            // also switches to it.
            m_graph.branches.push_back({branch, order, m_graph.branches[m_current].head});
            m_current = m_graph.branches.size() - 1;
            return;
        }
        for (std::string_view keyword : {"checkout", "switch"}) {
            if (auto rest = after(line, keyword); rest.data()) {
                std::string branch = name(rest);
                if (m_error)
                    return;
                // Neither statement takes options, so text after the name is an error.
                if (!trim(rest).empty())
                    return fail(rest, unexpected(trim(rest)) + ", expected end of line");
                auto it = m_branch_index.find(branch);
                if (it == m_branch_index.end())
                    return fail(line, "Trying to checkout branch which is not yet created. (Help "
                                      "try using \"branch " +
                                          branch + "\")");
                m_current = it->second;
                return;
            }
        }
        if (auto rest = after(line, "merge"); rest.data())
            return merge(line, rest);
        if (auto rest = after(line, "cherry-pick"); rest.data())
            return cherry_pick(line, rest);
        std::size_t word = 0;
        while (word < line.size() && !is_space(line[word]))
            ++word;
        fail(line, unexpected(line.substr(0, word)) +
                       ", expected commit, branch, checkout, switch, merge or cherry-pick");
    }

    void merge(std::string_view line, std::string_view rest) {
        std::string branch = name(rest);
        if (m_error)
            return;
        auto o = options(rest, {"id", "type", "tag"});
        if (!o)
            return;
        auto type = commit_type(rest, o->type);
        if (!type)
            return;
        const std::string prefix = "Incorrect usage of \"merge\". ";
        auto it = m_branch_index.find(branch);
        if (it == m_branch_index.end())
            return fail(line, prefix + "Branch to be merged (" + branch + ") does not exist");
        // The conditions run from the name to the heads, since each head may be read only once it
        // is known to be set.
        if (it->second == m_current)
            return fail(line, prefix + "Cannot merge a branch to itself");
        const GitBranch& current = m_graph.branches[m_current];
        const GitBranch& other = m_graph.branches[it->second];
        if (!current.head)
            return fail(line, prefix + "Current branch (" + current.name + ")has no commits");
        if (!other.head)
            return fail(line, prefix + "Branch to be merged (" + other.name + ") has no commits");
        // Happens when a branch is merged back before either side has a new commit: "branch dev",
        // "checkout main", "merge dev".
        if (*current.head == *other.head)
            return fail(line, prefix + "Both branches have same head");
        GitCommit commit;
        commit.id = o->id.value_or("");
        commit.custom_id = o->id.has_value();
        // A merge is drawn as a merge commit whatever its type, unless it asks to be highlighted
        // or reversed.
        commit.type = *type == CommitType::Normal ? CommitType::Merge : *type;
        commit.tags = o->tags;
        // The order carries meaning: the current branch's head comes first and the merged one
        // second. The layout draws the second as the arrow that joins in.
        commit.parents = {*current.head, *other.head};
        add_commit(line, std::move(commit), "merge");
    }

    void cherry_pick(std::string_view line, std::string_view rest) {
        // Here `id` names the commit to copy, not the new one, whose own id is generated.
        auto o = options(rest, {"id", "parent", "tag"});
        if (!o)
            return;
        const std::string prefix = "Incorrect usage of \"cherryPick\". ";
        if (!o->id || !m_commit_index.contains(*o->id))
            return fail(line, prefix + "Source commit id should exist and provided");
        const std::size_t source = m_commit_index.at(*o->id);
        const GitCommit& picked = m_graph.commits[source];
        // Compares the branch the source was committed on, not what is reachable. A commit made on
        // main before "branch dev" can therefore be picked on dev, though it is already in dev's
        // history.
        if (picked.branch == m_current)
            return fail(line, prefix + "Source commit should not be on current branch");
        std::string parent_note;
        if (picked.type == CommitType::Merge) {
            if (!o->parent)
                return fail(line, "Incorrect usage of cherry-pick: If the source commit is a "
                                  "merge commit, an immediate parent commit must be specified.");
            bool is_parent = false;
            for (std::size_t p : picked.parents)
                is_parent = is_parent || m_graph.commits[p].id == *o->parent;
            if (!is_parent)
                return fail(line, "Invalid operation: The specified parent commit is not an "
                                  "immediate parent of the cherry-picked commit.");
            // Appears just in the default tag: picking merge "M" with parent "B" gives
            // "cherry-pick:M|parent:B". Written tags replace that text, and the parent has no
            // other effect on the graph.
            parent_note = "|parent:" + *o->parent;
        }
        if (!m_graph.branches[m_current].head)
            return fail(line, prefix + "Current branch (" + m_graph.branches[m_current].name +
                                  ")has no commits");
        GitCommit commit;
        commit.type = CommitType::CherryPick;
        commit.tags = o->tags;
        if (commit.tags.empty())
            commit.tags.push_back("cherry-pick:" + picked.id + parent_note);
        // Two parents as for a merge; the CherryPick type is what lets the layout tell them apart.
        commit.parents = {*m_graph.branches[m_current].head, source};
        add_commit(line, std::move(commit), "cherryPick");
    }

    std::string_view m_body;
    std::size_t m_pos;
    GitGraph m_graph;
    // An index rather than a pointer, because m_graph.branches may reallocate when a branch is
    // added.
    std::size_t m_current = 0;
    std::map<std::string, std::size_t, std::less<>> m_branch_index;
    std::map<std::string, std::size_t, std::less<>> m_commit_index;
    std::optional<ParseError> m_error;
};

} // namespace

// `offset` is where the header line starts within `body`. Error positions are worked out against
// the whole of `body`, so text ahead of the header still counts.
std::variant<GitGraph, ParseError> parse_gitgraph(std::string_view body, std::size_t offset,
                                                  const GitGraphOptions& options) {
    return GitParser(body, offset, options).run();
}

} // namespace mermaid
