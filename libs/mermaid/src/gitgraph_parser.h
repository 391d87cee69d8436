#pragma once

#include "diagnostics.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

enum class CommitType { Normal, Reverse, Highlight, Merge, CherryPick };
enum class GitDirection { LeftRight, TopBottom, BottomTop };

struct GitCommit {
    std::string id;
    bool custom_id = false;
    CommitType type = CommitType::Normal;
    std::vector<std::string> tags;
    std::size_t branch = 0;           // index into GitGraph::branches
    std::vector<std::size_t> parents; // indices into GitGraph::commits; the first is on the branch
};

struct GitBranch {
    std::string name;
    std::optional<double> order;
    std::optional<std::size_t> head; // last commit
};

struct GitGraph {
    GitDirection direction = GitDirection::LeftRight;
    std::vector<GitBranch> branches; // in creation order; branches[0] is the main branch
    std::vector<GitCommit> commits;  // in the order they were made
};

struct GitGraphOptions {
    std::string main_branch = "main";
    double main_branch_order = 0;
};

inline constexpr std::size_t kMaxGitCommits = 5000;
inline constexpr std::size_t kMaxGitBranches = 500;

// Parses "gitGraph [LR:|TB:|BT:]" and its statements: commit, branch, checkout/switch, merge,
// cherry-pick. Misuse (merging a branch into itself, checking out a branch that does not exist,
// ...) is reported with the line, as a parse error.
std::variant<GitGraph, ParseError> parse_gitgraph(std::string_view body, std::size_t offset,
                                                  const GitGraphOptions& options = {});

} // namespace mermaid
