// A loopback HTTPS server for tests: https_test_server.py (beside this file) under python3, with
// a throwaway self-signed certificate made by openssl for the given subjectAltName. Trust it by
// handing CaFile() to the client as its extra CA file. Available() is false only when python3 or
// openssl is not installed; tests then skip. The server is killed when the object goes.
#pragma once

#include "testing/TempFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Testing {

class CHttpsTestServer {
public:
    CHttpsTestServer() = default;
    ~CHttpsTestServer() { Stop(); }
    CHttpsTestServer(const CHttpsTestServer&) = delete;
    CHttpsTestServer& operator=(const CHttpsTestServer&) = delete;

    static std::filesystem::path FindProgram(const std::string& name)
    {
        std::vector<std::string> folders{"/usr/bin", "/bin", "/usr/local/bin"};
        if (const char* path = std::getenv("PATH")) {
            std::string list = path;
            for (size_t start = 0; start <= list.size();) {
                const size_t end = std::min(list.find(':', start), list.size());
                if (end > start) folders.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        for (const std::string& folder : folders) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return {};
    }

    static bool Available() { return !FindProgram("python3").empty() && !FindProgram("openssl").empty(); }

    // Makes the certificate and starts the server; false (with Why()) when either fails.
    bool Start(const std::string& subjectAltName = "IP:127.0.0.1")
    {
        const std::filesystem::path cert = m_folder / "cert.pem";
        const std::filesystem::path key = m_folder / "key.pem";
        std::filesystem::create_directories(DocRoot());
        const std::vector<std::string> openssl{
            FindProgram("openssl").string(), "req", "-x509", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string(), "-out", cert.string(), "-days",
            "2", "-subj", "/CN=quilvant-test", "-addext", "subjectAltName=" + subjectAltName};
        if (Run(openssl, nullptr) != 0) return Failed("openssl could not make a certificate");
        const std::filesystem::path script = SourceFolder() / "platform/http/tests/https_test_server.py";
        int out = -1;
        const std::vector<std::string> python{FindProgram("python3").string(), script.string(), cert.string(),
                                              key.string(), DocRoot().string()};
        if (Run(python, &out) != 0) return Failed("python3 could not be started");
        std::string line;
        char c = 0;
        pollfd fd{out, POLLIN, 0};
        while (line.size() < 16 && ::poll(&fd, 1, 10000) == 1 && ::read(out, &c, 1) == 1 && c != '\n') line += c;
        ::close(out);
        m_port = std::atoi(line.c_str());
        if (m_port <= 0) return Failed("the server did not tell its port");
        m_caFile = cert.string();
        return true;
    }

    const std::string& Why() const { return m_why; }
    int Port() const { return m_port; }
    // "https://127.0.0.1:PORT"
    std::string Address(const std::string& host = "127.0.0.1") const
    {
        return "https://" + host + ":" + std::to_string(m_port);
    }
    const std::string& CaFile() const { return m_caFile; }
    // Files served for GET paths the server does not know.
    std::filesystem::path DocRoot() const { return m_folder / "docroot"; }

    void Stop()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    bool Failed(std::string why)
    {
        m_why = std::move(why);
        return false;
    }

    // With out: starts the program with its standard output on a pipe and keeps it running;
    // without: runs it to its end, output discarded, and gives its exit status.
    int Run(const std::vector<std::string>& arguments, int* out)
    {
        std::vector<char*> argv;
        std::vector<std::string> copies(arguments);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipe[2] = {-1, -1};
        if (out) {
            if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
            posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (out) {
            ::close(pipe[1]);
            if (started != 0) {
                ::close(pipe[0]);
                return -1;
            }
            *out = pipe[0];
            m_pid = pid;
            return 0;
        }
        if (started != 0) return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    CTempFolder m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_caFile;
    std::string m_why;
};

} // namespace Testing
