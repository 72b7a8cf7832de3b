// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace servotrim::bench {

// One line from a child process's pipe, without its newline; false at the end.
inline bool readPipeLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line.push_back(c);
    }
    return false;
}

// A child process talking over two pipes: body runs in the child with the
// read end of the parent's commands and the write end for its replies, and
// must not return. The parent keeps the other ends; -1 when fork failed.
template <class Body>
pid_t forkWithPipes(int& toChild, int& fromChild, Body body)
{
    int down[2];
    int up[2];
    if (::pipe(down) != 0)
        return -1;
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        body(down[0], up[1]);
        ::_exit(127);
    }
    ::close(down[0]);
    ::close(up[1]);
    if (pid < 0) {
        ::close(down[1]);
        ::close(up[0]);
        return -1;
    }
    toChild = down[1];
    fromChild = up[0];
    return pid;
}

} // namespace servotrim::bench
