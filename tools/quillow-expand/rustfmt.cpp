/*
 * Writes the source to a temporary file, runs rustfmt on it with standard output tied to a pipe,
 * and reads that pipe to its end before reaping the child. A failed or short write, a failed spawn
 * or a nonzero exit gives no result, so a caller can keep its unformatted text.
 */
#include "tools/quillow-expand/rustfmt.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace quillow {
namespace {

// The source goes through a temporary file rather than a pipe, so that neither side can block
// on a full pipe; the command line is fixed and holds no part of the input.
std::optional<std::string> run(const std::string& source) {
  // mkstemp fills in the X's in place, so this must be a writable array; argv and unlink then use
  // the real name.
  char path[] = "/tmp/quillow-expand-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  bool written = ::write(fd, source.data(), source.size()) == static_cast<ssize_t>(source.size());
  ::close(fd);
  std::optional<std::string> result;
  int out[2];
  if (written && pipe(out) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("rustfmt"),
                    const_cast<char*>("--edition"),
                    const_cast<char*>("2021"),
                    const_cast<char*>("--emit"),
                    const_cast<char*>("stdout"),
                    const_cast<char*>("--quiet"),
                    path,
                    nullptr};
    pid_t pid;
    bool spawned = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[65536];
    // read returns 0 only once no write end is open, hence the parent's close of out[1] before
    // this loop.
    ssize_t n;
    while (spawned && (n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
    ::close(out[0]);
    int status = 0;
    // Partial output from a failed or killed child is dropped here.
    if (spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      result = std::move(text);
  }
  ::unlink(path);
  return result;
}

}  // namespace

std::optional<std::string> format_with_rustfmt(const std::string& source) {
  return run(source);
}

}  // namespace quillow
