// Pattern files as users meet them: wide pictures with either line end come
// back as they were, S over an existing file replaces it, and what is not a
// regular file is not loaded.
#include "fixture.h"

#include <filesystem>

namespace e2e {
namespace {

TEST_F(ExplorerTest, WidePictureWithCrLfIsSavedOverItselfUnchanged) {
    const std::string wide(600, '*'), second = "*" + std::string(599, '.');
    dir.write("wide.life", "#P\r\n" + wide + "\r\n" + second + "\r\n");
    Session& s = start({"=800x300", "wide"});
    std::string seen;
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_i);
    ASSERT_TRUE(s.wait_input("Imageformat for saving patterns: A R D P M (default=M): ", &seen)) << seen;
    s.answer("P");
    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("wide");
    ASSERT_TRUE(s.wait_input("File exists already!  Overwrite (yes/no) ? ", &seen)) << seen;
    s.answer("yes");
    // The saved file replaces the old one once complete: it then has an
    // owner line, which the old one lacked.
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until(
        [&] {
            lines = lines_of(dir.read("wide.life"));
            return lines.size() >= 4 && lines[0].rfind("#O ", 0) == 0 && lines.back() == second;
        },
        timeout(10000)));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{"#P", wide, second}))
        << "a 600-cell row must stay one row";
    for (const auto& entry : std::filesystem::directory_iterator(dir.run))
        EXPECT_EQ(entry.path().filename().string().rfind("wide.life", 0) == 0, entry.path().filename() == "wide.life")
            << "left beside the saved file: " << entry.path();
}

TEST_F(ExplorerTest, ADirectoryNamedAsThePatternIsNotLoaded) {
    std::filesystem::create_directory(dir.path("folder.life"));
    Session& s = start({"=800x300", "folder"});
    std::string seen;
    EXPECT_TRUE(s.wait_input("Can't load folder", &seen)) << seen;
}

} // namespace
} // namespace e2e
