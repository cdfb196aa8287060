// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

// A TCP port on 127.0.0.1 where nothing listens, for the object's lifetime.
// The socket is bound but never listens: a connection there is refused at
// once, and no parallel test can take the port meanwhile, as it could a port
// that was opened and closed again, or a well-known one such as 1.
class ClosedPort {
public:
    ClosedPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (fd_ < 0 || ::bind(fd_, raw, sizeof address) != 0 ||
            ::getsockname(fd_, raw, &length) != 0) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("no port to hold on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    ClosedPort(ClosedPort&&) = delete;
    ClosedPort& operator=(ClosedPort&&) = delete;

    std::uint16_t port() const { return port_; }
    // "scheme://127.0.0.1:PORT" and what follows.
    std::string url(const std::string& scheme, const std::string& path = {}) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};
