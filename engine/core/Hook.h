#pragma once
// A small typed signal: a module raises it at a fixed point, the game subscribes at
// start-up. Subscribers run in subscription order. Subscribing or unsubscribing from
// inside a call is safe: a subscriber added during a call runs from the next raise on,
// one removed during a call is not called again (not even later in the same raise).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using HookToken = std::uint64_t;

template <class... Args>
class Hook {
public:
    using Fn = std::function<void(Args...)>;

    // Returns the token that removes this subscriber again (never 0).
    HookToken Subscribe(Fn fn) {
        const HookToken token = ++lastToken_;
        entries_.push_back({token, std::move(fn)});
        return token;
    }
    // False when the token is unknown (already removed, or never handed out here).
    bool Unsubscribe(HookToken token) {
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
        HookToken token;
        Fn fn;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
        dirty_ = false;
    }
    std::vector<Entry> entries_;
    HookToken lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

// Unsubscribes when it goes out of scope (tests, and components that listen while live).
template <class... Args>
class ScopedHook {
public:
    ScopedHook() = default;
    ScopedHook(Hook<Args...>& hook, typename Hook<Args...>::Fn fn) : hook_(&hook), token_(hook.Subscribe(std::move(fn))) {}
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
    ScopedHook(ScopedHook&& o) noexcept : hook_(o.hook_), token_(o.token_) { o.hook_ = nullptr; }
    ScopedHook& operator=(ScopedHook&& o) noexcept {
        if (this != &o) {
            Reset();
            hook_ = o.hook_;
            token_ = o.token_;
            o.hook_ = nullptr;
        }
        return *this;
    }
    ~ScopedHook() { Reset(); }
    void Reset() {
        if (hook_) hook_->Unsubscribe(token_);
        hook_ = nullptr;
    }

private:
    Hook<Args...>* hook_ = nullptr;
    HookToken token_ = 0;
};

}  // namespace engine
