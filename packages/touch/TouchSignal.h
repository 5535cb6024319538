#pragma once
// The touch controls' notifications: a small typed signal, subscribed with a token and
// called in subscription order (the same shape as the character package's hooks; the two
// packages share no code). Subscribing or unsubscribing inside a call is safe.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace touch {

using SignalToken = std::uint64_t;

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    // Returns the token that removes this subscriber again (never 0).
    SignalToken Subscribe(Fn fn) {
        const SignalToken token = ++lastToken_;
        entries_.push_back({token, std::move(fn)});
        return token;
    }
    // False when the token is unknown (already removed, or never handed out here).
    bool Unsubscribe(SignalToken token) {
        for (auto& e : entries_)
            if (e.token == token && e.fn) {
                e.fn = nullptr;
                dirty_ = true;
                if (raising_ == 0) Compact();
                return true;
            }
        return false;
    }
    void Raise(Args... args) {
        ++raising_;
        const std::size_t n = entries_.size();  // late subscribers wait for the next raise
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].fn) continue;
            Fn fn = entries_[i].fn;  // a copy: the subscriber may unsubscribe itself
            fn(args...);
        }
        if (--raising_ == 0 && dirty_) Compact();
    }
    std::size_t Count() const {
        std::size_t c = 0;
        for (const auto& e : entries_) c += e.fn ? 1 : 0;
        return c;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Entry {
        SignalToken token;
        Fn fn;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
        dirty_ = false;
    }
    std::vector<Entry> entries_;
    SignalToken lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

// Unsubscribes when it goes out of scope (tests, and components that listen while live).
template <class... Args>
class ScopedSignal {
public:
    ScopedSignal() = default;
    ScopedSignal(Signal<Args...>& hook, typename Signal<Args...>::Fn fn) : hook_(&hook), token_(hook.Subscribe(std::move(fn))) {}
    ScopedSignal(const ScopedSignal&) = delete;
    ScopedSignal& operator=(const ScopedSignal&) = delete;
    ScopedSignal(ScopedSignal&& o) noexcept : hook_(o.hook_), token_(o.token_) { o.hook_ = nullptr; }
    ScopedSignal& operator=(ScopedSignal&& o) noexcept {
        if (this != &o) {
            Reset();
            hook_ = o.hook_;
            token_ = o.token_;
            o.hook_ = nullptr;
        }
        return *this;
    }
    ~ScopedSignal() { Reset(); }
    void Reset() {
        if (hook_) hook_->Unsubscribe(token_);
        hook_ = nullptr;
    }

private:
    Signal<Args...>* hook_ = nullptr;
    SignalToken token_ = 0;
};

}  // namespace touch
