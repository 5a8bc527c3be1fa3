#pragma once

#include <cstdint>
#include <memory>

namespace vistral::ui {

// A handle to one connected slot. Dropping it leaves the slot connected; disconnecting after the
// signal is gone does nothing.
class Connection {
public:
    using DisconnectRoutine = void (*)(void* state, std::uint64_t id);

    Connection() = default;
    Connection(std::weak_ptr<void> state, DisconnectRoutine routine, std::uint64_t id)
        : state_(std::move(state)), routine_(routine), id_(id) {}
    Connection(Connection&& other) noexcept
        : state_(std::move(other.state_)), routine_(other.routine_), id_(other.id_) {
        other.state_.reset();
    }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            state_ = std::move(other.state_);
            other.state_.reset();
            routine_ = other.routine_;
            id_ = other.id_;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void disconnect();
    // True while the handle still refers to a signal that exists.
    bool connected() const { return !state_.expired(); }
    std::uint64_t id() const { return id_; }

private:
    std::weak_ptr<void> state_;
    DisconnectRoutine routine_ = nullptr;
    std::uint64_t id_ = 0;
};

// Disconnects its slot when destroyed or given another connection.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection&& c) : connection_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& other) noexcept = default;
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            connection_.disconnect();
            connection_ = std::move(other.connection_);
        }
        return *this;
    }
    ScopedConnection& operator=(Connection&& c) {
        connection_.disconnect();
        connection_ = std::move(c);
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.disconnect(); }

    void disconnect() { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }

private:
    Connection connection_;
};

}  // namespace vistral::ui
