// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built klingelwerk-info (KLINGELWERK_INFO_EXE) as a script would:
// arguments, standard input, and its output, error text and exit status.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace toolrun {

struct Outcome {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the tool with `args` and its streams as `actions` sets them, and
// waits for its end: the exit status, -1 when it did not exit normally;
// nothing when it could not be started.
inline std::optional<int> spawnAndWait(const posix_spawn_file_actions_t& actions,
                                       const std::vector<std::string>& args)
{
    std::vector<std::string> all{KLINGELWERK_INFO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, KLINGELWERK_INFO_EXE, &actions, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Runs the tool with `args`, feeding `input` on standard input. Streams go
// through files so that neither side can block the other.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = "")
{
    static int counter = 0;
    const std::string base = testing::TempDir() + "klingelwerk-info-test-" +
                             std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string inPath = base + ".in";
    const std::string outPath = base + ".out";
    const std::string errPath = base + ".err";
    std::ofstream(inPath, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::optional<int> status = spawnAndWait(actions, args);
    posix_spawn_file_actions_destroy(&actions);
    Outcome result;
    if (!status) {
        ADD_FAILURE() << "cannot start " << KLINGELWERK_INFO_EXE;
        return result;
    }
    result.status = *status;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    for (const std::string& p : {inPath, outPath, errPath}) std::remove(p.c_str());
    return result;
}

}  // namespace toolrun
