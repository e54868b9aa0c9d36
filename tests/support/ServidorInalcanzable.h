#pragma once
// A server on 127.0.0.1 that cannot be reached: its socket listens, but its
// queue of accepted connections is full and never emptied, so the kernel
// drops further connection attempts unanswered, as a host that is down or
// filtered leaves them. A client's connect then waits for its time-out.
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

class ServidorInalcanzable {
public:
    ServidorInalcanzable()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof a;
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd_, 0) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &largo) == 0;
        puerto_ = ntohs(a.sin_port);
        // Fills the queue.
        for (QTcpSocket &r : relleno_) {
            r.connectToHost(QHostAddress::LocalHost, puerto_);
            r.waitForConnected(300);
        }
    }
    ~ServidorInalcanzable()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ServidorInalcanzable(const ServidorInalcanzable &) = delete;
    ServidorInalcanzable &operator=(const ServidorInalcanzable &) = delete;

    bool Ok() const { return ok_; }
    quint16 Puerto() const { return puerto_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    quint16 puerto_ = 0;
    QTcpSocket relleno_[2];
};

} // namespace testenv
