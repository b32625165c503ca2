// SPDX-License-Identifier: GPL-3.0-or-later
// The window at scale, on the offscreen platform: the time from a successful unlock to the
// list filled, from Save to the list rebuilt, and of a pick; and the process's peak memory.
//   hv_bench_window generate <entries> <folder> [sealed]
//                                                 writes hollyvane.ini and hollyvane.dat there,
//                                                 the profile file sealed as Ctrl+E seals it
//   hv_bench_window measure <folder>               opens them as the program does and reports
// Generating runs in its own process, so the peak memory of measure is the window's alone.
#include "Main.h"
#include "Pass.h"
#include "ProfileGenerator.h"
#include "SealedVault.h"
#include "iDat.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Measure(const QString &folder)
{
    const QString iniPath = QDir(folder).filePath("hollyvane.ini");
    frmMain = new TfrmMain(nullptr, iniPath);
    frmPass = new TfrmPass;
    dmiDat = new TdmiDat(frmPass, QDir(folder).filePath("hollyvane.dat"));
    SealedVault::SetKeeper(dmiDat);

    QElapsedTimer clock;
    qint64 unlocked = 0;
    QTimer::singleShot(0, frmPass, [&] {
        frmPass->ePW->setText(QString::fromLatin1(TProfileGenerator::Password));
        clock.start(); // the dialog accepts on this Return: the unlock begins
        QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        unlocked = clock.elapsed();
    });
    frmMain->FormShow();
    const qint64 listFilled = clock.elapsed();

    frmMain->btnClearClick();
    frmMain->eTitle->setText(QStringLiteral("A new entry at scale"));
    frmMain->ePass->setText(QStringLiteral("secret"));
    clock.restart();
    frmMain->btnSaveClick();
    const qint64 saved = clock.elapsed();

    QListWidget *list = frmMain->Places;
    clock.restart();
    list->setCurrentRow(list->count() / 2);
    const qint64 picked = clock.elapsed();

    std::printf("entries %d  file %.1f MB  unlock-to-list %lld ms  save-to-list %lld ms  pick %lld ms  "
                "peak %ld KB\n",
                frmMain->FCount, QFileInfo(iniPath).size() / 1e6, static_cast<long long>(listFilled - unlocked),
                static_cast<long long>(saved), static_cast<long long>(picked), PeakKilobytes());
    return 0;
}

// The file at path sealed with the program's own limits, under the generator's password and key file.
void Seal(const QString &path, const TProfileGenerator &generator)
{
    const auto key = TVaultKey::DeriveNew(TProfileGenerator::Password,
                                          TKeyFileBytes(generator.Dat().MasterKey().data(), 256));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray sealed = key->Seal(file.readAll());
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(sealed);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if ((args.size() == 4 || (args.size() == 5 && args[4] == "sealed")) && args[1] == "generate") {
        const QString path = QDir(args[3]).filePath("hollyvane.ini");
        QFile::remove(path);
        const TProfileGenerator generator(args[3]);
        generator.Write(path, args[2].toInt(), true);
        if (args.size() == 5)
            Seal(path, generator);
        return 0;
    }
    if (args.size() == 3 && args[1] == "measure")
        return Measure(args[2]);
    std::fprintf(stderr, "usage: hv_bench_window generate <entries> <folder> [sealed] | measure <folder>\n");
    return 2;
}
