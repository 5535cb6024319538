#pragma once
// Registered callbacks of a package component: the game registers a function and gets a
// token back to remove it again. Callbacks run in registration order. Adding or removing
// from inside a call is safe: one added during a call runs from the next call on, one
// removed during a call is not called again.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vehicle {

using CallbackToken = std::uint64_t;

template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;

    // Never 0; an empty function is refused (token 0).
    CallbackToken Add(Fn fn) {
        if (!fn) return 0;
        const CallbackToken token = ++last_;
        entries_.push_back({token, std::move(fn)});
        return token;
    }
    bool Remove(CallbackToken token) {
        for (auto& e : entries_)
            if (e.token == token && e.fn) {
                e.fn = nullptr;
                if (calling_ == 0) Compact();
                return true;
            }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e.fn = nullptr;
        if (calling_ == 0) Compact();
    }
    void Call(Args... args) {
        ++calling_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].fn) continue;
            Fn fn = entries_[i].fn;  // a copy: the callback may remove itself
            fn(args...);
        }
        if (--calling_ == 0) Compact();
    }
    std::size_t Count() const {
        std::size_t c = 0;
        for (const auto& e : entries_) c += e.fn ? 1 : 0;
        return c;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Entry {
        CallbackToken token;
        Fn fn;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    CallbackToken last_ = 0;
    int calling_ = 0;
};

}  // namespace vehicle
