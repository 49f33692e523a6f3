/*
 * Runs the server binary as a child process whose output the parent reads without blocking into
 * one growing text. readNow, readUntil and port all add to that same text and return all of it, so
 * each result includes what earlier calls read. isRunning and waitForExit reap the child and
 * record that it has exited, so the destructor only kills and reaps a child not yet reaped.
 */
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The built voxlet-server as a child process, its standard output and error on one pipe.
class ServerProcess
{
public:
    explicit ServerProcess (const std::vector<std::string>& arguments)
    {
        int fds[2];

        // If the pipe cannot be made, pid and output stay -1 and the destructor does nothing.
        if (pipe (fds) != 0)
            return;

        pid = fork();

        if (pid == 0)
        {
            dup2 (fds[1], 1);
            dup2 (fds[1], 2);
            close (fds[0]);
            std::vector<char*> argv { const_cast<char*> (VOXLET_SERVER_PATH) };

            for (const auto& a : arguments)
                argv.push_back (const_cast<char*> (a.c_str()));

            argv.push_back (nullptr);
            execv (VOXLET_SERVER_PATH, argv.data());
            // Reached only when execv fails; _exit leaves the child without running the parent's
            // exit handlers.
            _exit (127);
        }

        // With the write end closed in the parent, reads report end of file once the child and its
        // copies of the pipe are gone.
        close (fds[1]);
        output = fds[0];
        // Non-blocking reads return -1 at once when nothing is waiting, which ends the read loops
        // instead of stalling them.
        fcntl (output, F_SETFL, O_NONBLOCK);
    }

    ~ServerProcess()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        if (output >= 0)
            close (output);
    }

    // Everything written so far, without waiting.
    std::string readNow()
    {
        char buffer[4096];

        for (auto got = read (output, buffer, sizeof (buffer)); got > 0; got = read (output, buffer, sizeof (buffer)))
            text.append (buffer, (size_t) got);

        return text;
    }

    // Everything written so far, waiting up to `timeoutMs` for `expected` to appear.
    std::string readUntil (const std::string& expected, int timeoutMs = 20000)
    {
        // Polls every 10 ms, so the default 20000 ms allows at most 2000 rounds; the sleep is
        // skipped once the text is found.
        for (int waited = 0; waited < timeoutMs && text.find (expected) == std::string::npos; waited += 10)
        {
            char buffer[4096];

            for (auto got = read (output, buffer, sizeof (buffer)); got > 0; got = read (output, buffer, sizeof (buffer)))
                text.append (buffer, (size_t) got);

            if (text.find (expected) == std::string::npos)
                usleep (10000);
        }

        return text;
    }

    // The port from the start line, or 0.
    int port()
    {
        const auto start = readUntil ("/music/api/plugin\n");
        const auto at = start.find ("listening on http://127.0.0.1:");
        // 30 is the length of the prefix; atoi stops at the first non-digit, so
        // "...127.0.0.1:8123/music" gives 8123.
        return at == std::string::npos ? 0 : std::atoi (start.c_str() + at + 30);
    }

    void signal (int number) { kill (pid, number); }

    pid_t processId() const { return pid; }

    bool isRunning()
    {
        int status = 0;

        if (! exited && pid > 0 && waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return pid > 0 && ! exited;
    }

    // The exit status, or -1 when it had not exited within the time.
    int waitForExit (int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                // A child killed by a signal reports 128 plus its number, so SIGKILL gives 137.
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }

            usleep (10000);
        }

        return -1;
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool exited = false;
    std::string text;
};
