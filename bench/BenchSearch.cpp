// SPDX-License-Identifier: GPL-3.0-or-later
// The search over the window's list at scale, on the offscreen platform: the list of 10,000
// entries (or as many as the first argument says) loaded from a generated profile as the window
// loads it, with the link, user name and notes the search looks in, then queries typed one key at
// a time, each key timed from the search's text to the list laid out and painted.
//   hv_bench_search [entries]
#include "PlacesList.h"
#include "PlacesSearch.h"
#include "IniFile.h"
#include "ProfileGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The processor time of this process so far, in nanoseconds: on a shared machine the steadier figure.
qint64 ProcessorNs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;

    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *list = new QListWidget(&window);
    list->setUniformItemSizes(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(list);
    window.resize(257, 452);
    TPlacesList places(list);
    TPlacesSearch search(field, list, places, [](const QString &) {});
    QTemporaryDir folder;
    const TProfileGenerator generator(folder.path());
    const QString path = folder.filePath(QStringLiteral("hollyvane.ini"));
    generator.Write(path, entries, true);
    {
        TIniFile ini(path);
        TCatalogue catalogue = TRecordStore(ini, generator.Dat(), TProfileGenerator::Seed, TProfileGenerator::Dimmer())
                                   .ScanCatalogue({}, true);
        places.Fill(std::move(catalogue.Lines), std::move(catalogue.Fields));
    }
    window.show();
    QApplication::processEvents();

    // Typed as a person types: letters that narrow the list, a backspace that widens it again,
    // a word that matches nearly everything, a word of the notes and one of the user names
    // (titles hold neither), and Escape.
    const QStringList keys {"b", "a", "n", "k", " ", "1", "2", "\b", "\b", "p", "e", "r", "\x1b", "a",
                            "c", "c", "o", "u", "n", "t", "\x1b", "r", "e", "x", " ", "9", "9", "\x1b",
                            "u", "s", "e", "r", "4", "2", "@", "\x1b"};
    QElapsedTimer clock;
    qint64 total = 0;
    qint64 processor = 0;
    qint64 slowest = 0;
    QString slowestQuery;
    for (const QString &key : keys) {
        const qint64 processorStart = ProcessorNs();
        clock.start();
        if (key == "\b")
            field->backspace();
        else if (key == "\x1b")
            field->clear();
        else
            field->insert(key);
        list->repaint();
        QApplication::processEvents();
        const qint64 elapsed = clock.nsecsElapsed();
        processor += ProcessorNs() - processorStart;
        total += elapsed;
        if (elapsed > slowest) {
            slowest = elapsed;
            slowestQuery = field->text();
        }
    }
    std::printf("entries %d  keys %lld  mean %.2f ms (processor %.2f ms)  slowest %.2f ms (\"%s\")\n", entries,
                static_cast<long long>(keys.size()), total / 1e6 / double(keys.size()),
                processor / 1e6 / double(keys.size()), slowest / 1e6, qPrintable(slowestQuery));
    return 0;
}
