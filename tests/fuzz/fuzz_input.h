// Turning one fuzz input into the files of a run, and keeping every file name the run can use
// inside the fuzz target's own working directory. The fuzzers run as root, and the command
// language can name any path (CTAPE even truncates what it names), so every name is confined
// before a run sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Between the parts of one input: the command file, the tape and the library for the simulator;
// the name list and the tapes for the tools.
inline constexpr std::string_view part_separator = "%%%%";

// The input cut at the first `parts - 1` separators; the last part keeps the rest, separators
// and all. An input with fewer separators gives fewer parts.
std::vector<std::string_view> input_split(std::string_view data, std::size_t parts);

// Command text with the file name after every CTAPE and IPRAW (in any case, wherever the words
// stand, comments included) confined to the working directory: each "/" becomes "_", and a
// name made of dots alone becomes underscores.
std::string command_names_confine(std::string_view commands);

// A tool's list of tape names, one a line, confined the same way.
std::string tape_names_confine(std::string_view names);

}  // namespace fuzz
