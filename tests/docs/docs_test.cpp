// The programmer's guide in docs/: every example it marks is one test, run with the real programs
// and compared with what the guide shows (see guide_examples.h); the markup is understood; the
// links lead somewhere; and a copy of a real example with one character of its output changed,
// or one pixel of its picture, fails, so that the comparison cannot pass everything.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "guide_examples.h"

namespace fs = std::filesystem;

namespace {

const guide::Guide* the_guide = nullptr;  // read once, before the tests are registered

class ExampleRun : public testing::Test {
   public:
    explicit ExampleRun(const guide::Example& example) : example_(example) {}

    void TestBody() override {
        for (const std::string& difference : guide::example_run(example_, TAPEWRIGHT_PATH)) {
            ADD_FAILURE() << difference;
        }
    }

   private:
    const guide::Example& example_;
};

// The example of that name; the test fails when the guide has none.
const guide::Example* example_find(const std::string& name) {
    for (const guide::Example& example : the_guide->examples) {
        if (example.name == name) return &example;
    }
    ADD_FAILURE() << "the guide has no example " << name;
    return nullptr;
}

std::string differences_joined(const std::vector<std::string>& differences) {
    std::string joined;
    for (const std::string& difference : differences) joined += difference + "\n";
    return joined;
}

TEST(GuideMarkup, IsUnderstoodAndHasExamples) {
    for (const std::string& problem : the_guide->problems) ADD_FAILURE() << problem;
    EXPECT_FALSE(the_guide->examples.empty()) << "no example found in " << DOCS_DIR;
}

// Markup the reader does not understand is reported, never passed over: a mistyped marker would
// otherwise leave its example untested.
TEST(GuideMarkup, ReportsWhatItCannotUnderstand) {
    const fixture::ScratchDirectory folder;
    fs::create_directory(folder.path() / "docs");
    // Each markup, with the line it begins on.
    // clang-format off
    fixture::file_write(folder.path() / "docs" / "page.md",
                        "```console\n$ true\n```\n"                               // 1
                        "```text exampel:a file:f\nx\n```\n"                      // 4
                        "```console example:b\ntrue\n```\n"                       // 7
                        "<!-- example:b picture:p.png docs/images/p.png -->\n\n"  // 10
                        "```text example:Bad-Name file:f\nx\n```\n"               // 12
                        "```text example:only_a_file file:f\nx\n```\n"            // 15
                        "```sh example:c\n$ true\n```\n");                        // 18
    // clang-format on
    const guide::Guide read = guide::guide_read(folder.path() / "docs", folder.path());
    const std::vector<std::string> expected = {
        "docs/page.md:1: a transcript that no example runs",
        "docs/page.md:4: \"exampel:a\" in a code block's first line is not understood",
        "docs/page.md:4: a file that no example writes",
        "docs/page.md:8: a transcript begins with a command",
        "docs/page.md:10: the next line does not show docs/images/p.png as a Markdown image",
        "docs/page.md:12: \"Bad-Name\" is not an example name",
        "docs/page.md:18: an example's block is a console transcript or names its file",
        "example b has no transcript",
        "example only_a_file has no transcript",
        "example c has no transcript",
    };
    ASSERT_EQ(read.problems.size(), expected.size()) << differences_joined(read.problems);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(read.problems[i].find(expected[i]), std::string::npos) << read.problems[i];
    }
}

TEST(GuideLinks, LeadToFilesAndHeadingsThatExist) {
    std::vector<fs::path> files = {fs::path(SOURCE_DIR) / "README.md"};
    for (const auto& entry : fs::directory_iterator(DOCS_DIR)) {
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        for (const std::string& link : guide::links_broken(file)) ADD_FAILURE() << link;
    }
    // A new user starts from the README's quick start: one link away from the tutorial.
    const std::string readme = fixture::file_read(fs::path(SOURCE_DIR) / "README.md");
    EXPECT_NE(readme.find("](docs/tutorial.md)"), std::string::npos)
        << "the README does not link to the tutorial";
}

// The first program of the tutorial, intact and then with the last digit of its instruction
// count changed.
TEST(GuideExamples, FailWhenOneCharacterOfAnOutputIsChanged) {
    const guide::Example* example = example_find("hello");
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(differences_joined(guide::example_run(*example, TAPEWRIGHT_PATH)), "");

    guide::Example broken = *example;
    const std::string report = "Simulation Completed after ";
    std::string changed_line;
    for (guide::Step& step : broken.steps) {
        const std::size_t at = step.text.find(report);
        if (step.kind != guide::Step::transcript_kind || at == std::string::npos) continue;
        const std::size_t digit = step.text.find(' ', at + report.size()) - 1;
        step.text[digit] = static_cast<char>('0' + (step.text[digit] - '0' + 1) % 10);
        changed_line = step.text.substr(at, step.text.find('\n', at) - at);
        break;
    }
    ASSERT_NE(changed_line, "") << "example hello shows no completion report";
    const std::vector<std::string> differences = guide::example_run(broken, TAPEWRIGHT_PATH);
    ASSERT_EQ(differences.size(), 1u) << differences_joined(differences);
    EXPECT_NE(differences[0].find(changed_line), std::string::npos) << differences[0];
}

// The tutorial's drawing, intact and then against a copy of its picture with one black pixel
// made white.
TEST(GuideExamples, FailWhenOnePixelOfAPictureIsChanged) {
    const guide::Example* example = example_find("square");
    ASSERT_NE(example, nullptr);
    ASSERT_EQ(example->pictures.size(), 1u);
    EXPECT_EQ(differences_joined(guide::example_run(*example, TAPEWRIGHT_PATH)), "");

    const picture_reading::Marks shown = picture_reading::png_read(example->pictures[0].committed);
    ASSERT_FALSE(shown.black.empty());
    const picture_reading::Pixel whitened = *shown.black.begin();
    const fixture::ScratchDirectory folder;
    const fs::path altered = folder.path() / "altered.png";
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, shown.width, shown.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const picture_reading::Pixel& pixel : shown.black) {
        if (pixel != whitened) cairo_rectangle(cr, pixel.first, pixel.second, 1, 1);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, altered.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    guide::Example broken = *example;
    broken.pictures[0].committed = altered;
    const std::vector<std::string> differences = guide::example_run(broken, TAPEWRIGHT_PATH);
    ASSERT_EQ(differences.size(), 1u) << differences_joined(differences);
    EXPECT_NE(differences[0].find("1 more, the first at (" + std::to_string(whitened.first) + ", " +
                                  std::to_string(whitened.second) + ")"),
              std::string::npos)
        << differences[0];
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The examples find the programs on PATH, as the guide's reader does, and never open a plot
    // window, whatever display the tests run under.
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(PROGRAM_DIRS) + ":" + (path != nullptr ? path : "")).c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    static const guide::Guide guide_read = guide::guide_read(DOCS_DIR, SOURCE_DIR);
    the_guide = &guide_read;
    for (const guide::Example& example : guide_read.examples) {
        const std::string suite = example.markdown.stem().string();
        testing::RegisterTest(suite.c_str(), example.name.c_str(), nullptr, nullptr, __FILE__,
                              __LINE__,
                              [&example]() -> testing::Test* { return new ExampleRun(example); });
    }
    return RUN_ALL_TESTS();
}
