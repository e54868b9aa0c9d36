// The program's entry: builds the application object, finds the
// installation (folders, engine, logins), creates the embedded demo
// database on the first run of the demo and opens the first window.
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedDatabase.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/util/Cipher.h"
#include "platform/util/DialogoError.h"
#include "platform/vb/ErrorTail.h"
#include "startup/InstallationSettings.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Actualizacion de Articulos");

bool HasArgument(int argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], flag) == 0)
            return true;
    return false;
}

// The article list of the demo's main database, read through the
// data-access layer as the program reads it.
void FillArticles(ctl::FlexGrid &grid, QStatusBar &bar)
{
    ado::Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =%1;")
                .arg(QString::fromLatin1(ado::kDemoMainDatabase)));
    ado::Recordset rs = cn.Execute(QStringLiteral(
        "SELECT TOP 2000 a.IdArticulo, a.Descripcion, a.IdUnidad, a.IdRubro, a.PRECIO1 "
        "FROM V_MA_ARTICULOS a with(nolock) ORDER BY a.IdArticulo"));
    grid.setDataSource(rs);
    // Room for each column's longest text.
    for (int c = 0; c < grid.Cols(); ++c) {
        int widest = 0;
        for (int r = 0; r < grid.Rows(); ++r)
            widest = std::max(widest, grid.TextWidth(grid.TextMatrix(r, c)));
        grid.setColWidth(c, widest + 240);
    }
    bar.showMessage(QStringLiteral("%1 articulos").arg(rs.RecordCount()));
    rs.Close();
    cn.Close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kTitle);
    ui::qt::InstallBackend();
    ui::SetApplicationTitle(kTitle);

    InstallationSettings &inst = InstallationSettings::Current();
    if (!inst.problem().isEmpty())
        ui::MsgBox(inst.problem(), 16, kTitle);

    if (HasArgument(argc, argv, "--demo")) {
        ado::DemoOptions demo;
        demo.programDir = inst.programFolder();
        demo.encipher = [](const QString &plain) { return util::EncryptText(plain); };
        try {
            ado::EnsureDemoDatabases(inst.dataFolder(), demo);
        } catch (const std::exception &e) {
            ui::MsgBox(QStringLiteral("No se pudo crear la base de datos de demostracion: %1")
                           .arg(QString::fromUtf8(e.what())),
                       16, kTitle);
            return 1;
        }
    }

    QMainWindow w;
    w.setWindowTitle(kTitle);
    auto *grid = new ctl::FlexGrid(&w);
    w.setCentralWidget(grid);
    w.resize(10965 / 15, 6360 / 15);
    vb::Tail tail(QStringLiteral("main"), util::DialogoErrorReport());
    tail.step([&] { FillArticles(*grid, *w.statusBar()); });
    w.showMaximized();
    return app.exec();
}
