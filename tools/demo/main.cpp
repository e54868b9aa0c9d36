// qv_demo DATA_DIR [ARTICLES] [PROGRAM_DIR]
//   Writes every database of the demo into DATA_DIR (main database, the
//   statistics database, two points of sale and the company group), with
//   ARTICLES articles (2,000 by default) and, when PROGRAM_DIR is given, the
//   demo pictures under it. Existing files are replaced.
// qv_demo --main FILE ARTICLES
//   Writes one main database of the given size (benchmarks).
// The demo users' password is enciphered with the key of the installation
// settings the program reads (QV_SETTINGS_FILE, as for the program), so
// the demo of any size logs in as the README says.
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/util/Cipher.h"
#include "startup/InstallationSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

static const char kUsage[] = "usage: qv_demo DATA_DIR [ARTICLES] [PROGRAM_DIR]\n"
                             "       qv_demo --main FILE ARTICLES\n";

static int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

static bool count(const QString &text, int *out)
{
    bool ok = false;
    *out = text.toInt(&ok);
    return ok && *out >= 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The arguments are checked before the settings are loaded: loading
    // makes a settings file with a new key, which a usage error or --help
    // must not leave behind.
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool mainOnly = !args.isEmpty() && args.first() == QLatin1String("--main");
    int articles = -1;
    if (mainOnly) {
        if (args.size() != 3 || !count(args.at(2), &articles))
            return usage();
    } else {
        // An option it does not know (--help) is no folder to fill.
        if (args.isEmpty() || args.size() > 3 || args.first().startsWith(QLatin1Char('-')))
            return usage();
        if (args.size() > 1 && !count(args.at(1), &articles))
            return usage();
    }
    QElapsedTimer timer;
    timer.start();
    // Loads the settings (making their key on first use) and hands the key
    // to the cipher.
    InstallationSettings &inst = InstallationSettings::Current();
    if (!inst.problem().isEmpty()) {
        std::fprintf(stderr, "qv_demo: %s\n", qPrintable(inst.problem()));
        return 1;
    }
    const auto encipher = [](const QString &plain) { return util::EncryptText(plain); };
    try {
        if (mainOnly) {
            ado::EmbeddedOptions o;
            o.demoData = true;
            o.encipher = encipher;
            o.articleCount = articles;
            ado::CreateEmbeddedDatabase(args.at(1), ado::EmbeddedKind::Main, o);
        } else {
            ado::DemoOptions o;
            o.encipher = encipher;
            if (articles >= 0)
                o.articleCount = articles;
            if (args.size() > 2)
                o.programDir = args.at(2);
            ado::CreateDemoDatabases(args.at(0), o);
        }
    } catch (const ado::EmbeddedDatabaseError &e) {
        std::fprintf(stderr, "qv_demo: %s\n", e.what());
        return 1;
    }
    std::printf("done in %.1f s\n", double(timer.elapsed()) / 1000.0);
    return 0;
}
