// The POSIX calls of the core on Win32, each as narrow as the core needs:
// a pipe from a directory listing or from a command run by the system's
// command interpreter, select() as a timed sleep, the current user with the
// profile folder as home, a fixed host, directory enumeration on the
// platform's file search, private shared-memory segments.

#include "emulation.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <set>
#include <string>
#include <vector>

const char winshim_host_name[] = "winhost";

namespace {

char empty_text[] = "";
passwd the_user{empty_text, 1, 1, empty_text, empty_text, empty_text};
char user_name[256];
char home_directory[MAX_PATH];

// System V shared memory within the process: what the layer's
// shared-memory images are made of.
struct Segment {
    void* address;
    int attachments;
    bool removed;  // goes away with its last detach
};
std::map<int, Segment> segments;
int next_segment_id = 1;

void release_if_unused(std::map<int, Segment>::iterator entry) {
    if (!entry->second.removed || entry->second.attachments > 0) return;
    VirtualFree(entry->second.address, 0, MEM_RELEASE);
    segments.erase(entry);
}

std::string environment(const char* name) {
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

void copy_cut(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

// The user's home is the profile folder (USERPROFILE, else HOMEDRIVE with
// HOMEPATH, else HOME), without a closing separator so that "~/name" stays
// inside it; with none of them, the current folder, never a drive's root.
std::string home_of_user() {
    std::string home = environment("USERPROFILE");
    if (home.empty() && !environment("HOMEDRIVE").empty() && !environment("HOMEPATH").empty())
        home = environment("HOMEDRIVE") + environment("HOMEPATH");
    if (home.empty()) home = environment("HOME");
    while (home.size() > 1 && (home.back() == '\\' || home.back() == '/')) home.pop_back();
    return home.empty() ? "." : home;
}

std::string name_of_user() {
    std::string name = environment("USERNAME");
    if (name.empty()) {
        char buffer[256];
        DWORD size = sizeof buffer;
        if (GetUserNameA(buffer, &size) && size > 0) name.assign(buffer, size - 1);
    }
    return name.empty() ? "winuser" : name;
}

// The record, filled afresh for every query (the environment may change).
passwd* current_user() {
    copy_cut(user_name, sizeof user_name, name_of_user());
    copy_cut(home_directory, sizeof home_directory, home_of_user());
    the_user.pw_name = user_name;
    the_user.pw_gecos = user_name;
    the_user.pw_dir = home_directory;
    return &the_user;
}

// What the core's shell command asks of a POSIX shell before the command:
// errors joined to the output, no input.
const char shell_prefix[] = "exec 2>&1 <&- ; ";
constexpr size_t shell_prefix_length = sizeof shell_prefix - 1;

// The interpreter's command line for a command of the core's shell
// command: the prefix it writes for a POSIX shell stands for errors joined
// to the output.
std::string interpreter_line(const char* command, bool* join_errors) {
    *join_errors = std::strncmp(command, shell_prefix, shell_prefix_length) == 0;
    std::string interpreter = environment("COMSPEC");
    if (interpreter.empty()) interpreter = "cmd.exe";
    return "\"" + interpreter + "\" /c " + (*join_errors ? command + shell_prefix_length : command);
}

// The standard handles of a command: its input the NUL device (opened into
// `nothing`, which the caller closes), its output `output`, its errors too
// when joined, else the NUL device.
STARTUPINFOA command_startup(HANDLE output, bool join_errors, HANDLE* nothing) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    *nothing = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = *nothing;
    startup.hStdOutput = output;
    startup.hStdError = join_errors ? output : *nothing;
    return startup;
}

// Runs `command` through the system's command interpreter (COMSPEC, else
// cmd.exe) without a console window, its output (and errors when it asks
// for them) into `output`, its input the NUL device; waits for its end.
void run_through_interpreter(const char* command, HANDLE output) {
    bool join_errors = false;
    std::string line = interpreter_line(command, &join_errors);
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');

    HANDLE child_output = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &child_output, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return;
    HANDLE nothing = nullptr;
    STARTUPINFOA startup = command_startup(child_output, join_errors, &nothing);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(child_output);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
}

// The interpreter ends its lines with CR LF; the core reads lines ending
// in a line feed alone, as from a POSIX pipe.
void drop_carriage_returns(FILE* stream) {
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;)
        if (c != '\r') text += static_cast<char>(c);
    std::rewind(stream);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    _chsize(_fileno(stream), static_cast<long>(text.size()));
}

dirent the_entry;

const char listing_command[] = "/bin/ls ";
constexpr size_t listing_command_length = sizeof listing_command - 1;

// A new, empty file in the user's temporary folder whose name begins
// "winshim". The name is created exclusively (CREATE_NEW), so no other
// process can take it between choosing and opening; the platform deletes the
// file when its handle, that is the stream, is closed.
FILE* open_temporary_stream() {
    char directory[MAX_PATH];
    DWORD directory_length = GetTempPathA(sizeof directory, directory);
    if (directory_length == 0 || directory_length >= sizeof directory) return nullptr;
    static unsigned counter = 0;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        int length = std::snprintf(name, sizeof name, "%swinshim%lu-%u-%lu.tmp", directory,
                                   GetCurrentProcessId(), ++counter, GetTickCount());
        if (length < 0 || length >= static_cast<int>(sizeof name)) return nullptr;
        HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (descriptor == -1) {
            CloseHandle(file);
            return nullptr;
        }
        FILE* stream = _fdopen(descriptor, "w+b");
        if (!stream) _close(descriptor);
        return stream;
    }
    return nullptr;
}

const char* bare_name(const WIN32_FIND_DATAA& found) { return found.cFileName; }

}  // namespace

// An open listing. `ended` is set once the search handle has been closed,
// so that it is released exactly once.
struct WinshimDir {
    HANDLE search;
    bool ended;
};

void X11App::ListDirectory(FILE* stream, const char* pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::set<std::string> names;  // byte order: capitals before small letters
    do names.insert(bare_name(found));
    while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string& name : names) std::fprintf(stream, "%s\n", name.c_str());
}

// Whole milliseconds: anything under one is dropped.
unsigned long select_milliseconds(const struct timeval& timeout) {
    return static_cast<unsigned long>(timeout.tv_sec) * 1000 +
           static_cast<unsigned long>(timeout.tv_usec) / 1000;
}

extern "C" {

FILE* winshim_popen(const char* command, const char* mode) {
    if (std::strcmp(mode, "r") != 0) {
        winshim_log("Winshim: popen() unsupported mode\n");
        return nullptr;
    }
    FILE* stream = open_temporary_stream();
    if (!stream) return nullptr;
    if (std::strncmp(command, listing_command, listing_command_length) != 0) {
        std::fflush(stream);
        run_through_interpreter(command, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
        drop_carriage_returns(stream);
    } else {
        // Only the first argument counts; options are taken as a pattern.
        std::string argument(command + listing_command_length);
        argument = argument.substr(0, argument.find(' '));
        x11_app.ListDirectory(stream, argument.c_str());
    }
    std::rewind(stream);
    return stream;
}

int winshim_pclose(FILE* stream) { return std::fclose(stream); }

// A stream reading a copy of the buffer: the bytes go to a temporary file
// that is deleted when the stream is closed. Only reading is offered.
FILE* winshim_fmemopen(void* buffer, size_t size, const char* mode) {
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        winshim_log("Winshim: fmemopen() unsupported mode\n");
        errno = EINVAL;
        return nullptr;
    }
    FILE* stream = open_temporary_stream();
    if (!stream) return nullptr;
    if (std::fwrite(buffer, 1, size, stream) != size || std::fflush(stream) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}

// The run-time library's rename refuses an existing target, while saves
// rename a finished file over the one it replaces. This definition takes the
// place of the library's (<cstdio> removes any macro of that name, so the
// standard name itself is defined here).
int rename(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
    return -1;
}

int winshim_select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
                   struct timeval* timeout) {
    if (readfds) winshim_log("Winshim: select() readfds not null\n");
    if (writefds) winshim_log("Winshim: select() writefds not null\n");
    if (exceptfds) winshim_log("Winshim: select() exceptfds not null\n");
    if (!timeout) return 0;
    unsigned long milliseconds = select_milliseconds(*timeout);
    // No wait returns at once, as select does: Sleep(0) would give up the
    // processor to any other thread that is ready.
    if (milliseconds == 0) return 0;
    // Whatever was drawn is on the screen while the program waits.
    x11_app.ShowDrawingNow();
    Sleep(milliseconds);
    return 0;
}

// One reading of the system clock, in whole milliseconds: seconds and
// milliseconds always agree (the C library's time() would also look up the
// time zone at every call, which costs far more than the reading).
int winshim_gettimeofday(struct timeval* tv, struct timezone* tz) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    constexpr uint64_t ticks_per_millisecond = 10000;            // of 100 ns
    constexpr uint64_t unix_epoch_ms = 11644473600000ULL;        // 1601 to 1970
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    uint64_t milliseconds = ticks / ticks_per_millisecond - unix_epoch_ms;
    tv->tv_sec = static_cast<long>(milliseconds / 1000);
    tv->tv_usec = static_cast<long>(milliseconds % 1000) * 1000;
    if (tz) {
        tz->tz_minuteswest = 0;
        tz->tz_dsttime = 0;
    }
    return 0;
}

int winshim_gethostname(char* name, size_t len) {
    if (len < sizeof winshim_host_name) return 1;
    std::memcpy(name, winshim_host_name, sizeof winshim_host_name);
    return 0;
}

ssize_t winshim_readlink(const char* path, char* buf, size_t size) {
    if (std::strcmp(path, "/proc/self/exe") != 0) {
        errno = EINVAL;
        return -1;
    }
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // As readlink: no terminator, cut to the buffer.
    size_t copied = length < size ? length : size;
    std::memcpy(buf, program, copied);
    return static_cast<ssize_t>(copied);
}

uid_t winshim_getuid(void) { return 1; }

namespace {

constexpr long shim_page_size = 4096;

}  // namespace

long winshim_sysconf(int name) {
    if (name == _SC_PAGESIZE) return shim_page_size;
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof memory;
    if (name == _SC_PHYS_PAGES && GlobalMemoryStatusEx(&memory))
        return static_cast<long>(memory.ullTotalPhys / shim_page_size);
    errno = EINVAL;
    return -1;
}

uid_t winshim_geteuid(void) { return 0; }

int winshim_fsync(int descriptor) { return _commit(descriptor); }

int winshim_kill(int pid, int signal) {
    if (signal != 0) {
        errno = EINVAL;
        return -1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    DWORD status = 0;
    bool running = process && GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    if (process) CloseHandle(process);
    if (running) return 0;
    errno = ESRCH;
    return -1;
}

passwd* winshim_getpwuid(uid_t) { return current_user(); }

// Only the current user is known (names compared as Windows does, without
// regard to case).
passwd* winshim_getpwnam(const char* name) {
    passwd* user = current_user();
    return strcasecmp(name, user->pw_name) == 0 ? user : nullptr;
}

DIR* winshim_opendir(const char* dirname) {
    std::string pattern = std::string(dirname) + "*.*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    // The first match (normally the directory itself, ".") is consumed here.
    return new WinshimDir{search, false};
}

dirent* winshim_readdir(DIR* dir) {
    if (dir->ended) return nullptr;
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(dir->search, &found)) {
        FindClose(dir->search);
        dir->ended = true;
        return nullptr;
    }
    size_t length = std::strlen(found.cFileName);
    if (length >= sizeof the_entry.d_name) length = sizeof the_entry.d_name - 1;
    std::memcpy(the_entry.d_name, found.cFileName, length);
    the_entry.d_name[length] = '\0';
    the_entry.d_namlen = static_cast<unsigned char>(length);
    return &the_entry;
}

int winshim_closedir(DIR* dir) {
    if (!dir->ended) FindClose(dir->search);
    delete dir;
    return 0;
}

void winshim_bzero(void* s, size_t n) { std::memset(s, 0, n); }

int winshim_shmget(key_t key, size_t size, int) {
    // Only private segments: there is no other process to share with.
    if (key != IPC_PRIVATE) {
        errno = ENOSYS;
        return -1;
    }
    if (size == 0) {
        errno = EINVAL;
        return -1;
    }
    void* address = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!address) {
        errno = ENOMEM;
        return -1;
    }
    int id = next_segment_id++;
    segments[id] = Segment{address, 0, false};
    return id;
}

void* winshim_shmat(int id, const void* address, int) {
    auto found = segments.find(id);
    if (found == segments.end() || address) {
        errno = EINVAL;
        return reinterpret_cast<void*>(-1);
    }
    ++found->second.attachments;
    return found->second.address;
}

int winshim_shmdt(const void* address) {
    for (auto entry = segments.begin(); entry != segments.end(); ++entry) {
        if (entry->second.address != address || entry->second.attachments == 0) continue;
        --entry->second.attachments;
        release_if_unused(entry);
        return 0;
    }
    errno = EINVAL;
    return -1;
}

int winshim_shmctl(int id, int command, struct shmid_ds*) {
    auto found = segments.find(id);
    if (found == segments.end() || command != IPC_RMID) {
        errno = EINVAL;
        return -1;
    }
    found->second.removed = true;
    release_if_unused(found);
    return 0;
}

long random(void) { return std::rand(); }

int srandom(unsigned int seed) {
    std::srand(seed);
    return 0;
}

}  // extern "C"

// Commands the core runs for their output, page by page: the operations the
// core declares for them (its POSIX version is its own), declared here as it
// declares them. The command runs in a job, so that a stop ends everything
// it started; its output comes through a pipe, its carriage returns dropped.
struct RunningCommand {
    HANDLE process;
    HANDLE job;
    HANDLE output;  // the pipe's read end
};

RunningCommand* start_command(const char* command);
long read_command_output(RunningCommand* command, char* buffer, size_t size, int milliseconds);
void end_command(RunningCommand* command, bool stop);

RunningCommand* start_command(const char* command) {
    bool join_errors = false;
    std::string line = interpreter_line(command, &join_errors);
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return nullptr;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = nullptr;
    STARTUPINFOA startup = command_startup(write_end, join_errors, &nothing);
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes.
    bool started = CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(read_end);
        if (job) CloseHandle(job);
        return nullptr;
    }
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return new RunningCommand{process.hProcess, job, read_end};
}

long read_command_output(RunningCommand* command, char* buffer, size_t size, int milliseconds) {
    double until = milliseconds_now() + milliseconds;
    for (;;) {
        DWORD available = 0;
        // A pipe whose writers are all gone fails here: the output has ended.
        if (!PeekNamedPipe(command->output, nullptr, 0, nullptr, &available, nullptr)) return -1;
        if (available > 0) {
            DWORD got = 0;
            DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, available));
            if (!ReadFile(command->output, buffer, wanted, &got, nullptr)) return -1;
            size_t kept = 0;
            for (DWORD i = 0; i < got; ++i)
                if (buffer[i] != '\r') buffer[kept++] = buffer[i];
            return static_cast<long>(kept);
        }
        if (milliseconds_now() >= until) return 0;
        Sleep(10);
    }
}

void end_command(RunningCommand* command, bool stop) {
    if (stop && command->job)
        TerminateJobObject(command->job, 1);
    else if (stop)
        TerminateProcess(command->process, 1);
    else
        WaitForSingleObject(command->process, INFINITE);
    CloseHandle(command->output);
    CloseHandle(command->process);
    if (command->job) CloseHandle(command->job);
    delete command;
}
