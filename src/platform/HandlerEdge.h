// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// The edge between the event loop and a handler. An error that a handler raises is shown in
// the application's error box right there, and the loop goes on; it never unwinds through the
// toolkit's own frames. Only the end of the process (TProcessExit) passes through.
void CatchAtEdge(const std::function<void()> &handler);

// A handler for connect(): the method of the object, run through CatchAtEdge. The signal's
// arguments are dropped, as the handlers ignore them.
template<typename TObject, typename TMethod>
auto Guarded(TObject *object, TMethod method)
{
    return [object, method] { CatchAtEdge([object, method] { (object->*method)(); }); };
}

// The same for a handler written in place.
template<typename TFunction>
auto Guarded(TFunction function)
{
    return [function = std::move(function)] { CatchAtEdge(function); };
}
