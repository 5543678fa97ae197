#include "patternfiles/command_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

struct RunningCommand {
    pid_t pid;  // also the process group of everything the command starts
    int output;
};

RunningCommand* start_command(const char* command) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return nullptr;
    fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a stop reaches what the command started;
    // the default signal handling, whatever the program set.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    char shell[] = "/bin/sh", option[] = "-c";
    char* arguments[] = {shell, option, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    int failed = posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_ends[1]);
    if (failed != 0) {
        close(pipe_ends[0]);
        return nullptr;
    }
    return new RunningCommand{pid, pipe_ends[0]};
}

long read_command_output(RunningCommand* command, char* buffer, size_t size, int milliseconds) {
    pollfd ready{command->output, POLLIN, 0};
    int n = poll(&ready, 1, milliseconds);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (n == 0) return 0;
    ssize_t got = read(command->output, buffer, size);
    if (got < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
    return got == 0 ? -1 : static_cast<long>(got);
}

void end_command(RunningCommand* command, bool stop) {
    close(command->output);
    if (stop) kill(-command->pid, SIGKILL);
    int status;
    while (waitpid(command->pid, &status, 0) < 0 && errno == EINTR) {
    }
    delete command;
}
