/*
 * Owns a Qt signal connection: moving hands it over and leaves the source empty, and both
 * assignment and destruction end the held one through release().
 */
#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace orvane::reader {

// A signal connection that ends when this object is released or replaced.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(QMetaObject::Connection connection)
        : m_connection(connection) {}
    Subscription(Subscription&& other) noexcept
        : m_connection(std::exchange(other.m_connection, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        // Without this test a self-move would disconnect the very connection it should keep.
        if (this != &other) {
            release();
            m_connection = std::exchange(other.m_connection, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { release(); }

    void release() {
        // An empty connection tests false, so releasing twice or after a move does nothing.
        if (m_connection)
            QObject::disconnect(m_connection);
        m_connection = {};
    }

private:
    QMetaObject::Connection m_connection;
};

} // namespace orvane::reader
