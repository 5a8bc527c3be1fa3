#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "vistral/ui/connection.hpp"
#include "vistral/ui/scopeExit.hpp"

namespace vistral::ui {

// Observer list, UI thread only. An emit calls, in connection order, the slots that were connected
// when it started and are still connected; removals during an emit wait for the outermost emit to end.
template <class... Args>
class Signal {
public:
    struct Slot {
        std::function<void(Args...)> fn;
        std::uint64_t id = 0;
        bool active = true;
    };

    struct State {
        std::deque<Slot> slots;
        std::uint64_t nextId = 0;
        std::int32_t emitDepth = 0;
        bool dirty = false;

        static void disconnect(void* untyped, std::uint64_t id) {
            auto* state = static_cast<State*>(untyped);
            if (state->emitDepth > 0) {
                for (auto& slot : state->slots) {
                    if (slot.id == id) {
                        slot.active = false;
                        state->dirty = true;
                        break;
                    }
                }
                return;
            }
            std::erase_if(state->slots, [id](const Slot& s) { return s.id == id; });
        }

        void sweep() {
            std::erase_if(slots, [](const Slot& s) { return !s.active; });
            dirty = false;
        }
    };

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    template <class F>
    Connection connect(F&& callable) {
        if (!state_) state_ = std::make_shared<State>();
        const std::uint64_t id = ++state_->nextId;
        state_->slots.push_back(Slot{std::function<void(Args...)>(std::forward<F>(callable)), id, true});
        return Connection(std::weak_ptr<void>(std::static_pointer_cast<void>(state_)), &State::disconnect, id);
    }

    void emit(Args... args) {
        if (!state_ || state_->slots.empty()) return;
        // Keeps the slots alive when a slot destroys the signal's owner.
        std::shared_ptr<State> keepAlive = state_;
        State& state = *keepAlive;
        ++state.emitDepth;
        // A throwing slot must not leave the depth raised, or later disconnects would be deferred forever.
        ScopeExit leave([&state] {
            if (--state.emitDepth == 0 && state.dirty) state.sweep();
        });
        const std::size_t n = state.slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            Slot& slot = state.slots[i];
            if (slot.active) slot.fn(args...);
        }
    }

    bool hasSlots() const { return state_ && !state_->slots.empty(); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace vistral::ui
