#include "Application.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Process.h"

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const TProcessExit &) {
        throw; // only a replaced exit handler throws this
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}
