/*
 * Reads the guide's Markdown files into a Guide and runs its examples. guide_read sorts the files
 * and hands each one to a MarkdownReader. The reader scans lines, tracks open code blocks and adds
 * Steps and Pictures to examples, using an index of example names that is shared across all files.
 * example_run gives each example a scratch folder with Tapewright's blank images, then writes its
 * files and runs its transcripts through one generated bash script each, in text order, and
 * compares its pictures last. links_broken and heading_anchors use the same fence rules to check
 * relative links.
 */
#include "guide_examples.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "fixture.h"

namespace fs = std::filesystem;

namespace guide {

namespace {

// Bounds both the blank-image run and each transcript run.
constexpr int run_seconds = 120;  // a whole transcript; only a hang comes near it
const std::string command_prompt = "$ ";

// getline drops each line end, and a final line end adds no empty line, so "a\nb\n" and "a\nb"
// both give two lines.
std::vector<std::string> lines_split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// A text shorter than the prefix compares unequal, so it yields false rather than reading past its
// end.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The file as the guide names it in its messages: "docs/tutorial.md".
std::string shown_name(const fs::path& markdown) {
    // Parent folder plus file name, so "/src/docs/tutorial.md" becomes "docs/tutorial.md" whatever
    // the checkout's location.
    return (markdown.parent_path().filename() / markdown.filename()).string();
}

std::string place(const fs::path& markdown, int line) {
    return shown_name(markdown) + ":" + std::to_string(line);
}

// A name a test can carry: lower-case letters, digits and underscores, a letter first.
bool is_example_name(const std::string& name) {
    // Rejects empty names and any upper-case letter or hyphen, so "Bad-Name" fails at its first
    // character.
    return !name.empty() && name[0] >= 'a' && name[0] <= 'z' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

// A file name in the scratch folder itself, not a path that leaves it.
bool is_plain_file_name(const std::string& name) {
    // Rejects "." and ".." as well as any slash, so written files stay directly in the scratch
    // folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The number of backticks a fence line opens or closes with (at least three), or 0.
std::size_t fence_length(const std::string& line) {
    // "```console" gives 3 and "````" (all backticks) gives 4, while "``x" counts only 2 and so
    // gives 0.
    const std::size_t length = line.find_first_not_of('`');
    const std::size_t count = length == std::string::npos ? line.size() : length;
    return count >= 3 ? count : 0;
}

// True when the line closes a code block opened with `fence` backticks.
bool closes_fence(const std::string& line, std::size_t fence) {
    // A block opened with four backticks is not closed by "```", and a line such as "``` x" closes
    // nothing because text follows the backticks.
    return fence_length(line) >= fence && line.find_first_not_of("` ") == std::string::npos;
}

// The anchors GitHub gives the headings of a Markdown file: lower case, punctuation dropped,
// blanks made hyphens, a repeated heading numbered.
std::set<std::string> heading_anchors(const fs::path& markdown) {
    // Lines inside code blocks are skipped so that a shell comment such as "# build" is not taken
    // for a heading.
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    std::size_t fence = 0;
    for (const std::string& line : lines_split(fixture::file_read(markdown))) {
        if (fence != 0) {
            if (closes_fence(line, fence)) fence = 0;
            continue;
        }
        fence = fence_length(line);
        if (fence != 0 || line.empty() || line[0] != '#') continue;
        const std::size_t text_at = line.find_first_not_of('#');
        // A heading needs a blank after its hashes, so "#tag" and a line of hashes alone are
        // skipped.
        if (text_at == std::string::npos || line[text_at] != ' ') continue;
        std::string anchor;
        for (char c : line.substr(text_at + 1)) {
            const auto byte = static_cast<unsigned char>(c);
            if (c >= 'A' && c <= 'Z') {
                // Adding 32 turns ASCII upper case into lower case; other punctuation falls
                // through every branch and is dropped.
                anchor += static_cast<char>(c + 32);
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                       byte >= 128) {
                anchor += c;
            } else if (c == ' ') {
                anchor += '-';
            }
        }
        // The map returns the earlier count before incrementing, so a second "## Usage" gives
        // "usage-1" and a third gives "usage-2".
        const int repeats = seen[anchor]++;
        anchors.insert(repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats));
    }
    return anchors;
}

// Reads one Markdown file's examples into the guide, in the order of the text, and reports the
// markup it does not understand.
class MarkdownReader {
   public:
    // The guide and the name index outlive this reader and are shared by every file's reader,
    // which is how a name used in two files is caught.
    MarkdownReader(const fs::path& markdown, const fs::path& root, Guide& guide,
                   std::map<std::string, std::size_t>& example_index)
        : markdown_(markdown), root_(root), guide_(guide), example_index_(example_index) {}

    void read() {
        const std::vector<std::string> lines = lines_split(fixture::file_read(markdown_));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line_number = static_cast<int>(i) + 1;
            const std::string& line = lines[i];
            // Inside a block every line that does not close it becomes block text, so markup
            // comments inside code are never read.
            if (fence_ != 0) {
                if (closes_fence(line, fence_)) {
                    block_end();
                } else {
                    block_text_ += line + "\n";
                }
            } else if (const std::size_t length = fence_length(line)) {
                block_begin(line.substr(length), line_number);
                fence_ = length;
            } else if (starts_with(line, "<!--") && line.find("example:") != std::string::npos) {
                // The last line of a file gets an empty next line, which then fails the image
                // check.
                picture_read(line, line_number, i + 1 < lines.size() ? lines[i + 1] : "");
            }
        }
        // block_line_ is the first text line, so one less is the fence that opened the unclosed
        // block.
        if (fence_ != 0) problem(block_line_ - 1, "a code block that is never closed");
    }

   private:
    void problem(int line, const std::string& text) {
        guide_.problems.push_back(place(markdown_, line) + ": " + text);
    }

    // The example of that name, made when it first appears; nothing when the name is wrong or
    // the example stands in another file.
    Example* example_get(const std::string& name, int line) {
        if (!is_example_name(name)) {
            problem(line, "\"" + name +
                              "\" is not an example name: lower-case letters, digits and "
                              "underscores, a letter first");
            return nullptr;
        }
        // The index holds positions rather than pointers, because push_back may move the examples;
        // a new name maps to the position it is about to take.
        const auto [found, added] = example_index_.try_emplace(name, guide_.examples.size());
        if (added) {
            guide_.examples.push_back({name, markdown_, {}, {}});
        } else if (guide_.examples[found->second].markdown != markdown_) {
            problem(line, "example " + name + " also stands in " +
                              shown_name(guide_.examples[found->second].markdown));
            return nullptr;
        }
        // The pointer is used right away; the next push_back into the examples may invalidate it.
        return &guide_.examples[found->second];
    }

    void block_begin(const std::string& info, int line) {
        // Steps record the first text line, one after the fence, so that transcript lines map back
        // to their Markdown lines.
        block_line_ = line + 1;
        block_text_.clear();
        block_example_.clear();
        block_file_.clear();
        const std::vector<std::string> words = words_split(info);
        block_console_ = !words.empty() && words[0] == "console";
        // The first word is the language and is never read as markup; a later word without a colon
        // is ignored.
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (starts_with(word, "example:")) {
                // 8 and 5 are the lengths of "example:" and "file:".
                block_example_ = word.substr(8);
            } else if (starts_with(word, "file:")) {
                block_file_ = word.substr(5);
            } else if (word.find(':') != std::string::npos) {
                problem(line, "\"" + word + "\" in a code block's first line is not understood");
            }
        }
    }

    // A file name wins over "console", so a block marked both is written as a file and not run.
    void block_end() {
        fence_ = 0;
        if (block_example_.empty()) {
            if (block_console_) problem(block_line_ - 1, "a transcript that no example runs");
            if (!block_file_.empty()) problem(block_line_ - 1, "a file that no example writes");
            return;
        }
        // Problems about the block as a whole are placed on its fence line, block_line_ - 1.
        Example* example = example_get(block_example_, block_line_ - 1);
        if (example == nullptr) return;
        Step step;
        step.text = block_text_;
        step.line = block_line_;
        if (!block_file_.empty()) {
            if (!is_plain_file_name(block_file_)) {
                problem(block_line_ - 1, "\"" + block_file_ + "\" is not a plain file name");
                return;
            }
            step.kind = Step::file_kind;
            step.file_name = block_file_;
        } else if (block_console_) {
            // This problem is placed on the first text line, where the command should stand.
            if (!starts_with(block_text_, command_prompt)) {
                problem(block_line_, "a transcript begins with a command: \"$ \" and the command");
                return;
            }
            step.kind = Step::transcript_kind;
        } else {
            problem(block_line_ - 1,
                    "an example's block is a console transcript or names its file (file:NAME)");
            return;
        }
        example->steps.push_back(std::move(step));
    }

    // "<!-- example:NAME picture:FILE PATH -->", with the Markdown image of PATH on the next line.
    void picture_read(const std::string& line, int line_number, const std::string& next_line) {
        // The lazy capture with surrounding \s* leaves the comment's words without their outer
        // blanks.
        static const std::regex comment(R"(^<!--\s*(.*?)\s*-->\s*$)");
        static const std::regex image(R"(!\[[^\]]*\]\(([^)\s]+)\))");
        std::smatch found;
        const std::vector<std::string> words = std::regex_match(line, found, comment)
                                                   ? words_split(found[1])
                                                   : std::vector<std::string>{};
        // Exactly three words are accepted: example, picture and the committed path, in that
        // order.
        if (words.size() != 3 || !starts_with(words[0], "example:") ||
            !starts_with(words[1], "picture:")) {
            problem(line_number,
                    "a picture is marked <!-- example:NAME picture:FILE docs/images/NAME.png -->");
            return;
        }
        Picture picture;
        // 8 is the length of "picture:".
        picture.written = words[1].substr(8);
        picture.committed = root_ / words[2];
        picture.line = line_number;
        if (!is_plain_file_name(picture.written)) {
            problem(line_number, "\"" + picture.written + "\" is not a plain file name");
            return;
        }
        std::smatch shown;
        // The image link is resolved from the Markdown file's folder and the committed path from
        // root, so both must name one and the same file; existence is tested first, before
        // equivalence.
        if (!std::regex_search(next_line, shown, image) ||
            !fs::exists(markdown_.parent_path() / shown[1].str()) ||
            !fs::equivalent(markdown_.parent_path() / shown[1].str(), picture.committed)) {
            problem(line_number, "the next line does not show " + words[2] +
                                     " as a Markdown image: the guide would show another picture "
                                     "than the one tested, or none");
            return;
        }
        // The example is looked up only after every check passes, so a malformed picture line
        // creates no example.
        if (Example* example = example_get(words[0].substr(8), line_number)) {
            example->pictures.push_back(std::move(picture));
        }
    }

    const fs::path& markdown_;
    const fs::path& root_;
    Guide& guide_;
    std::map<std::string, std::size_t>& example_index_;
    std::size_t fence_ = 0;  // the backticks of the open code block, 0 outside one
    // First text line of the open block; its fence is one line above.
    int block_line_ = 0;
    std::string block_text_, block_example_, block_file_;
    bool block_console_ = false;
};

// A word in single quotes for bash.
std::string shell_quoted(const std::string& text) {
    // Each quote ends the quoting, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The bash script that prints each command as the transcript shows it and then runs it, keeping
// the previous command's status for it, so that "$ echo $?" shows it.
std::string transcript_script(const std::string& transcript) {
    // exec 2>&1 merges standard error into standard output for every later command, as the
    // transcript shows them together.
    std::string script = "exec 2>&1\nguide_status=0\n";
    for (const std::string& line : lines_split(transcript)) {
        // Lines without the prompt are expected output, not commands, so they add nothing to the
        // script.
        if (!starts_with(line, command_prompt)) continue;
        // Echoing the whole prompt line before the command's own output makes the run print the
        // same interleaving the transcript shows.
        script += "printf '%s\\n' " + shell_quoted(line) + "\n";
        // A subshell exiting with the saved status restores $? after the printf, so "$ echo $?"
        // shows the previous command's status.
        script += "(exit $guide_status)\n";
        script += line.substr(command_prompt.size()) + "\n";
        script += "guide_status=$?\n";
    }
    return script;
}

void transcript_run(const Example& example, const Step& step, const fs::path& folder,
                    std::vector<std::string>& differences) {
    // The script lives in a folder of its own so that the example's folder holds only what the
    // example writes.
    const fixture::ScratchDirectory script_folder;  // apart from the example's own files
    const fs::path script = script_folder.path() / "transcript.sh";
    fixture::file_write(script, transcript_script(step.text));
    const fixture::RunResult run =
        fixture::program_run("/bin/bash", {script.string()}, folder, "", run_seconds);
    if (run.timed_out) {
        differences.push_back(place(example.markdown, step.line) +
                              ": the transcript did not end in " + std::to_string(run_seconds) +
                              " seconds; it printed:\n" + run.out);
        return;
    }
    // Both sides pass through the same masking before they are compared.
    const std::string shown = fixture::clock_masked(step.text);
    const std::string printed = fixture::clock_masked(run.out);
    if (shown == printed) return;
    const std::vector<std::string> shown_lines = lines_split(shown);
    const std::vector<std::string> printed_lines = lines_split(printed);
    // at becomes the index of the first line that differs, or the shorter length when one text is
    // a prefix of the other.
    std::size_t at = 0;
    while (at < shown_lines.size() && at < printed_lines.size() &&
           shown_lines[at] == printed_lines[at]) {
        ++at;
    }
    const auto line_or_end = [](const std::vector<std::string>& lines, std::size_t i) {
        return i < lines.size() ? "    " + lines[i] : std::string("    (nothing more)");
    };
    // step.line is the first text line, so adding at gives the Markdown line of the first shown
    // line that differs.
    std::string difference = place(example.markdown, step.line + static_cast<int>(at)) +
                             ": example " + example.name + " shows\n" +
                             line_or_end(shown_lines, at) + "\nbut its run printed\n" +
                             line_or_end(printed_lines, at) + "\nThe whole run:\n" + run.out;
    // Equal line counts with every line matching, yet unequal texts, can only differ in the final
    // line end, which lines_split drops.
    if (at == shown_lines.size() && at == printed_lines.size()) {
        difference = place(example.markdown, step.line) + ": example " + example.name +
                     " differs only in its last line end; the whole run:\n" + run.out;
    }
    differences.push_back(difference);
}

void picture_compare(const Example& example, const Picture& picture, const fs::path& folder,
                     std::vector<std::string>& differences) {
    const std::string where = place(example.markdown, picture.line) + ": example " + example.name;
    try {
        // A picture that cannot be read is reported as a difference rather than ending the whole
        // run.
        const picture_reading::Marks shown = picture_reading::png_read(picture.committed);
        const picture_reading::Marks written = picture_reading::png_read(folder / picture.written);
        if (const auto difference = pictures_differ(shown, written)) {
            differences.push_back(where + ": " + picture.written +
                                  " is not the picture shown: " + *difference);
        }
    } catch (const std::runtime_error& failure) {
        differences.push_back(where + ": " + failure.what());
    }
}

std::string pixel_image(const picture_reading::Pixel& pixel) {
    return "(" + std::to_string(pixel.first) + ", " + std::to_string(pixel.second) + ")";
}

}  // namespace

Guide guide_read(const fs::path& docs, const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(docs)) {
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting fixes the order of examples, problems and test
    // names.
    std::sort(files.begin(), files.end());
    Guide guide;
    std::map<std::string, std::size_t> example_index;
    for (const fs::path& file : files) MarkdownReader(file, root, guide, example_index).read();
    // Checked only after all files are read, since an example's transcript may stand after its
    // files.
    for (const Example& example : guide.examples) {
        const bool runs =
            std::any_of(example.steps.begin(), example.steps.end(),
                        [](const Step& s) { return s.kind == Step::transcript_kind; });
        if (!runs) {
            guide.problems.push_back(shown_name(example.markdown) + ": example " + example.name +
                                     " has no transcript: nothing of it would be run");
        }
    }
    return guide;
}

std::vector<std::string> example_run(const Example& example, const std::string& tapewright_path) {
    std::vector<std::string> differences;
    const fixture::ScratchDirectory folder;
    // Every example starts from the blank store images; without them no later step is meaningful,
    // so none runs.
    const fixture::RunResult blank =
        fixture::program_run(tapewright_path, {"--images", "."}, folder.path(), "", run_seconds);
    if (blank.status != 0) {
        differences.push_back("Tapewright made no blank store images: " + blank.err);
        return differences;
    }
    // Steps run in text order, so a file block is in place before any transcript that follows it.
    for (const Step& step : example.steps) {
        if (step.kind == Step::file_kind) {
            fixture::file_write(folder.path() / step.file_name, step.text);
        } else {
            transcript_run(example, step, folder.path(), differences);
        }
    }
    for (const Picture& picture : example.pictures) {
        picture_compare(example, picture, folder.path(), differences);
    }
    return differences;
}

std::optional<std::string> pictures_differ(const picture_reading::Marks& shown,
                                           const picture_reading::Marks& written) {
    // Size is compared first, because pixel positions mean nothing between pictures of different
    // sizes.
    if (shown.width != written.width || shown.height != written.height) {
        return "it is " + std::to_string(written.width) + " by " + std::to_string(written.height) +
               " pixels, not " + std::to_string(shown.width) + " by " +
               std::to_string(shown.height);
    }
    if (written.neither_black_nor_white != shown.neither_black_nor_white) {
        return std::to_string(written.neither_black_nor_white) +
               " pixels are neither black nor white, not " +
               std::to_string(shown.neither_black_nor_white);
    }
    std::vector<picture_reading::Pixel> missing, extra;
    // set_difference needs both collections sorted in one order; missing holds black pixels only
    // the guide shows, and extra holds those only the run drew.
    std::set_difference(shown.black.begin(), shown.black.end(), written.black.begin(),
                        written.black.end(), std::back_inserter(missing));
    std::set_difference(written.black.begin(), written.black.end(), shown.black.begin(),
                        shown.black.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty()) return std::nullopt;
    const auto count_image = [](const std::vector<picture_reading::Pixel>& pixels,
                                const std::string& kind) {
        std::string image = std::to_string(pixels.size()) + " " + kind;
        if (!pixels.empty()) image += ", the first at " + pixel_image(pixels.front());
        return image;
    };
    // With one black pixel whitened in the guide's copy, the run draws it and the result is "black
    // pixels: 0 missing; 1 more, the first at (x, y)".
    return "black pixels: " + count_image(missing, "missing") + "; " + count_image(extra, "more");
}

std::vector<std::string> links_broken(const fs::path& markdown) {
    // Matches "](target)" where the target has no blank or closing parenthesis; image links are
    // checked too.
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    std::vector<std::string> broken;
    std::size_t fence = 0;
    int line_number = 0;
    for (const std::string& line : lines_split(fixture::file_read(markdown))) {
        ++line_number;
        if (fence != 0) {
            if (closes_fence(line, fence)) fence = 0;
            continue;
        }
        fence = fence_length(line);
        if (fence != 0) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            // Only relative links are checked; web and mail targets are skipped.
            if (starts_with(target, "http://") || starts_with(target, "https://") ||
                starts_with(target, "mailto:")) {
                continue;
            }
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            // A link of only "#anchor" leaves file empty and refers to the Markdown file itself.
            const fs::path path = file.empty() ? markdown : markdown.parent_path() / file;
            const std::string where = place(markdown, line_number) + ": " + target;
            if (!fs::exists(path)) {
                broken.push_back(where + " leads to no file");
            } else if (hash != std::string::npos &&
                       !heading_anchors(path).count(target.substr(hash + 1))) {
                broken.push_back(where + " leads to no heading");
            }
        }
    }
    return broken;
}

}  // namespace guide
