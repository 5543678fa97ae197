#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace e2e {

namespace {

PlatformTraits traits_for(const char* name) {
    if (name && std::strcmp(name, "windows") == 0) {
        return PlatformTraits{Platform::Windows,
                              /*has_expose=*/false,
                              /*exact_text=*/false,
                              /*client_inset=*/2,
                              /*children_are_x_windows=*/false,
                              /*has_wm_hints=*/false,
                              /*checks_display_variable=*/false,
                              /*merges_motion=*/true,
                              /*frame_margin=*/FrameMargin{4, 23, 4, 4},
                              /*windows_paths=*/true,
                              /*timeout_factor=*/3};
    }
    if (name && *name && std::strcmp(name, "linux") != 0)
        throw std::runtime_error(std::string("TAMSO_PLATFORM must be linux or windows, not ") + name);
    return PlatformTraits{Platform::Linux,
                          /*has_expose=*/true,
                          /*exact_text=*/true,
                          /*client_inset=*/0,
                          /*children_are_x_windows=*/true,
                          /*has_wm_hints=*/true,
                          /*checks_display_variable=*/true,
                          /*merges_motion=*/false,
                          /*frame_margin=*/FrameMargin{0, 0, 0, 0},
                          /*windows_paths=*/false,
                          /*timeout_factor=*/1};
}

// Makes a relative word absolute only if it names something in the current directory, so a bare
// command name or an option stays as typed.
std::string absolute(const std::string& word) {
    if (word.empty() || word[0] == '/' || access(word.c_str(), F_OK) != 0)
        return word;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return word;
    return std::string(cwd) + "/" + word;
}

} // namespace

const PlatformTraits& platform() {
    static const PlatformTraits traits = traits_for(std::getenv("TAMSO_PLATFORM"));
    return traits;
}

unsigned x_button_for(int program_button) {
    if (platform().platform == Platform::Windows) {
        // The swap is its own inverse: program button 2 needs X button 3, and 3 needs 2.
        if (program_button == 2) return 3;
        if (program_button == 3) return 2;
    }
    return static_cast<unsigned>(program_button);
}

std::vector<std::string> program_command() {
    const char* given = std::getenv("TAMSO_PROGRAM");
    std::string line = (given && *given) ? given : TAMSO_DEFAULT_PROGRAM;
    std::istringstream words(line);
    std::vector<std::string> command;
    for (std::string word; words >> word;)
        command.push_back(absolute(word));
    // Reached when TAMSO_PROGRAM holds only blanks: it is not empty, so the default is not used,
    // yet it yields no words.
    if (command.empty())
        throw std::runtime_error("no program to test: set TAMSO_PROGRAM");
    return command;
}

std::string library_directory() { return TAMSO_SOURCE_DIR "/patterns"; }

} // namespace e2e
