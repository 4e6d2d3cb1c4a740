// The guide's examples, read from its Markdown and run with the real programs. An example is
// marked in the text:
//
//   a fenced block whose info string holds `example:NAME file:FILE` is a file the example
//   writes into its scratch folder (a command file, a source, a text), at that point of the text;
//
//   a fenced block whose info string is `console example:NAME` is a transcript: each line that
//   begins with "$ " is a command, run by one bash in the scratch folder with standard error
//   merged into standard output, and the lines after it are what it prints;
//
//   an HTML comment `<!-- example:NAME picture:FILE PATH -->`, followed by the Markdown image of
//   PATH, says that the picture file FILE the run writes must show, pixel for pixel, the picture
//   committed at PATH (from the top of the repository).
//
// Every example runs in a scratch folder of its own that starts with blank store images made by
// Tapewright, with the programs found on PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture_reading.h"

namespace guide {

struct Step {
    enum Kind { file_kind, transcript_kind };
    Kind kind = file_kind;
    std::string file_name;  // file_kind: its name in the scratch folder
    std::string text;       // the block's lines, each with its line end
    int line = 0;           // the line of the block's first text line in its Markdown file
};

struct Picture {
    std::string written;              // the picture file the run writes, in the scratch folder
    std::filesystem::path committed;  // the PNG the guide shows
    int line = 0;
};

struct Example {
    std::string name;
    std::filesystem::path markdown;  // the file it stands in
    std::vector<Step> steps;         // in the order of the text
    std::vector<Picture> pictures;   // compared once every step has run
};

struct Guide {
    std::vector<Example> examples;      // in the order of the files' names and of their text
    std::vector<std::string> problems;  // markup that is not understood, each with its place
};

// Every example in the Markdown files of `docs`; pictures are named from `root`.
Guide guide_read(const std::filesystem::path& docs, const std::filesystem::path& root);

// Runs the example in a fresh scratch folder; returns each way what the programs printed or drew
// differs from what the guide shows, with its place in the guide (nothing when all agree).
std::vector<std::string> example_run(const Example& example, const std::string& tapewright_path);

// What differs between the picture the guide shows and the one a run wrote, or nothing.
std::optional<std::string> pictures_differ(const picture_reading::Marks& shown,
                                           const picture_reading::Marks& written);

// The relative links of a Markdown file, outside its code blocks, that lead to no file or to no
// heading of it.
std::vector<std::string> links_broken(const std::filesystem::path& markdown);

}  // namespace guide
