#pragma once

#include <optional>

class Meeting;

// Which meetings a fetch returns, and in what order. The store evaluates it in SQL for stored rows and in memory
// for changes that are not saved yet, so a fetch sees the context as it is now.
struct MeetingQuery {
    enum class Order {
        unspecified,
        newestFirst, // startedAt descending
    };

    std::optional<bool> isFinished; // none: finished or not
    Order order = Order::unspecified;

    bool matches(const Meeting &meeting) const;
    // Whether `a` comes before `b` in this order (newest first; the later-made record first on equal times).
    bool precedes(const Meeting &a, const Meeting &b) const;

    // Every meeting, in no particular order.
    static MeetingQuery all() { return {}; }
    // The meetings an earlier run left unfinished, in no particular order.
    static MeetingQuery unfinished() { return {false, Order::unspecified}; }
    // The history: finished meetings, newest first.
    static MeetingQuery finishedNewestFirst() { return {true, Order::newestFirst}; }
};
