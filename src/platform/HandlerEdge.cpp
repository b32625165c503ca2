// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandlerEdge.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Process.h"

void CatchAtEdge(const std::function<void()> &handler)
{
    try {
        // An empty handler throws std::bad_function_call here, which is shown like other standard
        // exceptions.
        handler();
    } catch (const TProcessExit &) {
        throw; // only a replaced exit handler throws this
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Nothing is known of the thrown object, so the message is empty.
        ShowException(QString());
    }
}
