#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Peers at the byte level for the upload's tests, on loopback ports of their own: a lab
// that breaks its connections where a test says, and a line that goes down for a
// while. Each serves every connection on a thread of its own.
namespace upload_testing {

// A listening socket on 127.0.0.1 and the threads serving what it accepts; stopped and
// joined when destroyed.
class Listener {
public:
    explicit Listener(std::function<void(int fd)> serve);
    virtual ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Shuts every connection being served (their threads then end).
    void cutAll();

protected:
    // Every connection, as the serving thread ends it.
    void closeConnection(int fd);
    // Ends accepting and every connection; the destructor of a subclass calls it first.
    void stop();

private:
    void acceptLoop();

    std::function<void(int)> serve_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::set<int> open_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// A lab that answers the client's empty request 200 on a kept connection, and each
// upload "Ok" once its whole body came, unless the test's rule breaks it: the first
// time a row's upload comes, the connection may be cut before the photo's bytes, 64 KB
// into its body, after the whole body (the answer lost), or in the answer. It
// counts the whole bodies that reached it, by FileNumber.
class RawLab : public Listener {
public:
    enum class Fault { None, BeforePhoto, DuringBody, AfterBody, InAnswer };
    // The fault for the upload of the photo whose file name ends as given (say
    // "/3.jpg"), at its time-th arrival (1: the first).
    using Rule = std::function<Fault(const std::string& filename, int time)>;

    explicit RawLab(Rule rule);
    ~RawLab() override;

    // Whole upload bodies received, by FileNumber.
    std::map<std::string, int> wholeBodies();

private:
    void serve(int fd);

    Rule rule_;
    std::mutex lock_;
    std::map<std::string, int> arrivals_;  // by file name
    std::map<std::string, int> whole_;     // by FileNumber
};

// A line between the client and a lab: it passes bytes both ways until it goes down;
// then every connection on it is cut and, for as long as it stays down, new ones are
// closed as they come.
class Line : public Listener {
public:
    explicit Line(int labPort);
    ~Line() override;

    // Cuts every connection now and refuses new ones for this long.
    void goDown(std::chrono::milliseconds howLong);
    bool up() const;

private:
    void pass(int client);

    int labPort_;
    mutable std::mutex lock_;
    std::chrono::steady_clock::time_point downUntil_{};
};

}  // namespace upload_testing
