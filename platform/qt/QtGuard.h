// Guarded slots: every signal, action and timer handler that enters our code runs through the guard.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/Guard.h"

namespace pendrel {

namespace guard_detail {

template <class Fn, class Tuple, size_t... I>
constexpr bool InvocableWith(std::index_sequence<I...>)
{
    return std::is_invocable_v<Fn&, std::tuple_element_t<I, Tuple>...>;
}

// Calls Handler with the longest prefix of the arguments it accepts (Qt adds a private tag
// argument to some signals, and a handler may ignore trailing arguments).
template <size_t N, class Fn, class Tuple>
void CallWithPrefix(Fn& Handler, Tuple& Args)
{
    if constexpr (InvocableWith<Fn, Tuple>(std::make_index_sequence<N>{})) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            Handler(std::get<I>(std::move(Args))...);
        }(std::make_index_sequence<N>{});
    } else if constexpr (N > 0) {
        CallWithPrefix<N - 1>(Handler, Args);
    } else {
        static_assert(N > 0, "the handler takes none of the signal's argument lists");
    }
}

} // namespace guard_detail

// Wraps Fn so that a call runs through Guard: EAbort is swallowed, any other exception goes to
// the application's handler and never unwinds into Qt. Fn takes the signal's first arguments or none.
template <class Fn>
auto GuardedSlot(Fn Handler)
{
    return [Handler = std::move(Handler)](auto&&... Args) mutable -> void {
        Guard([&] {
            auto args = std::forward_as_tuple(std::forward<decltype(Args)>(Args)...);
            guard_detail::CallWithPrefix<sizeof...(Args)>(Handler, args);
        });
    };
}

// QObject::connect with a guarded handler; Context ends the connection when it is destroyed.
template <class Sender, class Signal, class Fn>
QMetaObject::Connection GuardedConnect(const Sender* Source, Signal Sig, const QObject* Context, Fn Handler)
{
    return QObject::connect(Source, Sig, Context, GuardedSlot(std::move(Handler)));
}

// A guarded handler on a timer's timeout.
template <class Fn>
QMetaObject::Connection GuardedTimeout(const QTimer* Timer, const QObject* Context, Fn Handler)
{
    return GuardedConnect(Timer, &QTimer::timeout, Context, std::move(Handler));
}

// A one-time guarded call after Msec milliseconds, dropped when Context is destroyed first.
template <class Fn>
void GuardedSingleShot(int Msec, const QObject* Context, Fn Handler)
{
    QTimer::singleShot(Msec, Context, GuardedSlot(std::move(Handler)));
}

} // namespace pendrel
