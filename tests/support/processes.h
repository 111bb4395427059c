// Child processes for end-to-end tests: the program itself and an X server of its own.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_processes {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A started process, killed if it is still running when this goes.
class ChildProcess {
  public:
    // Starts program with arguments in workingFolder, in this process's environment with the
    // variables given set, or removed where they have no value; its standard output and error go
    // to the files given, if any.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingFolder, const Environment& environment,
                 const std::optional<std::string>& standardOutput = std::nullopt,
                 const std::optional<std::string>& standardError = std::nullopt)
    {
        pid_ = fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            if (chdir(workingFolder.c_str()) != 0) {
                _exit(126);
            }
            for (const auto& [file, descriptor] :
                 {std::pair{standardOutput, STDOUT_FILENO}, {standardError, STDERR_FILENO}}) {
                if (!file) {
                    continue;
                }
                const int output = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (output < 0 || dup2(output, descriptor) < 0) {
                    _exit(126);
                }
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (!exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    [[nodiscard]] pid_t pid() const { return pid_; }

    // The exit code once the process has ended within the time given; -1 for a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            int status = 0;
            if (!exitCode_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (exitCode_ || std::chrono::steady_clock::now() >= deadline) {
                return exitCode_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool running() { return !waitForExit(std::chrono::milliseconds(0)); }

  private:
    pid_t pid_;
    std::optional<int> exitCode_;
};

// An Xvfb server on a display number it picks itself, stopped when this goes.
class VirtualDisplay {
  public:
    VirtualDisplay()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeEnds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDERR_FILENO);
            const std::string displayFd = std::to_string(pipeEnds[1]);
            // -noreset: the resources that a test sets stay when its last client leaves.
            execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        char digit = 0;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n') {
            number += digit;
        }
        close(pipeEnds[0]);
        if (number.empty()) {
            throw std::runtime_error("Xvfb did not start: is the xvfb package installed?");
        }
        name_ = ":" + number;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { stop(); }

    [[nodiscard]] const std::string& name() const { return name_; }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace testing_processes
