// Every handler the program connects to a signal, a timer or a queued call
// goes through Handled: an error it raises ends that handler only and goes
// to the application's exception handler (which logs it). Qt's signal
// delivery and event dispatch are not written for exceptions passing through
// them: objects they hold on the way would leak or be left half-updated.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "app/application.h"

template <typename First, typename... Rest>
First&& FirstOf(First&& first, Rest&&...) {
    return std::forward<First>(first);
}

template <typename Handler>
auto Handled(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        try {
            // Qt hands a connected functor all of the signal's arguments; a
            // handler may take them all, only the first, or none.
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else if constexpr (sizeof...(args) > 1 &&
                               std::is_invocable_v<Handler&, decltype(FirstOf(args...))>)
                handler(FirstOf(args...));
            else
                handler();
        } catch (...) {
            TApplication::HandleException(nullptr, std::current_exception());
        }
    };
}
