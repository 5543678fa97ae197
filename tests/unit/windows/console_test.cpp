// tamso.exe started as a command prompt starts a program without a console
// of its own: no standard handles, the prompt's console beside it.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace {

// tamso.exe beside the folder of the layer's tests.
std::string program_path() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string own(path, n);
    std::string folder = own.substr(0, own.find_last_of("\\/"));
    return folder.substr(0, folder.find_last_of("\\/")) + "\\tamso.exe";
}

// What a console's screen buffer shows, row after row.
std::string screen_text(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return "";
    std::string text(static_cast<size_t>(info.dwSize.X) * (info.dwCursorPosition.Y + 1), ' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(screen, &text[0], static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
    return text;
}

TEST(Console, UsageAndStartUpErrorsReachTheParentsConsole) {
    const std::string program = program_path();
    ASSERT_NE(GetFileAttributesA(program.c_str()), INVALID_FILE_ATTRIBUTES) << program << " not built";
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);

    // An unknown option is reported on standard error, the usage on
    // standard output.
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;  // none given
    PROCESS_INFORMATION process{};
    std::string command = "\"" + program + "\" -nosuchoption -?";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0u);

    std::string shown = screen_text(screen);
    EXPECT_NE(shown.find("unknown option: -nosuchoption"), std::string::npos) << shown;
    EXPECT_NE(shown.find("usage: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("[-bw pixels] [-dir directory] [-?]"), std::string::npos) << shown;
    CloseHandle(screen);
    FreeConsole();
}

}  // namespace
