// Option menus, check lists and text-file lists: the list dialog without a
// query, filled by the service itself.
#include "lookup/Lib_ClsCons3.h"

#include "platform/ui/Interaction.h"
#include "platform/util/Cp1252.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Utilidades.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace lookup {

namespace {

FabricaDialogoOpciones &FabricaOpciones()
{
    static FabricaDialogoOpciones f;
    return f;
}

constexpr int kTwipsPorCaracter = 120;

} // namespace

FabricaDialogoOpciones EstableceDialogoOpciones(FabricaDialogoOpciones f)
{
    std::swap(FabricaOpciones(), f);
    return f;
}

int AnchoOpciones(const QString &titulo, const QStringList &textos)
{
    qsizetype largo = titulo.size();
    for (const QString &t : textos)
        largo = std::max(largo, t.size());
    // A line of millions of characters (a file that is no list) would take
    // the width past the integers, to a negative one: it is as wide as can be.
    return int(std::min<qint64>(qint64(largo) * kTwipsPorCaracter, std::numeric_limits<int>::max()));
}

} // namespace lookup

lookup::ResultadoLista Lib_ClsCons3::MuestraOpciones(const lookup::ParametrosOpciones &p)
{
    lookup::ResultadoLista r;
    auto tail = vb::Tail::Skipping(QStringLiteral("MenuOpciones"));
    tail.step([&] {
        // Without a dialog installed nothing can be chosen.
        if (auto &f = lookup::FabricaOpciones()) {
            std::unique_ptr<lookup::DialogoOpciones> d = f();
            r = d->MostrarOpciones(p);
        }
    });
    return r;
}

QString Lib_ClsCons3::MenuOpciones(const QString &Titulo, const QStringList &Opc)
{
    lookup::ParametrosOpciones p;
    p.Titulo = Titulo;
    // Every option is listed, a single one too.
    p.Textos = Opc;
    p.Ancho = lookup::AnchoOpciones(Titulo, Opc);
    return MuestraOpciones(p).ValorDevuelto.toString();
}

QString Lib_ClsCons3::CheckOpciones(const QString &Titulo, const QStringList *, const QStringList &Opc)
{
    lookup::ParametrosOpciones p;
    p.Titulo = Titulo;
    p.CheckBoxes = true;
    for (const QString &o : Opc) {
        p.Textos << o.mid(1);
        p.Marcados << o.startsWith(QLatin1Char('1'));
    }
    // The flag counts in the width, as the texts are measured whole.
    p.Ancho = lookup::AnchoOpciones(Titulo, Opc);
    Valores = MuestraOpciones(p).Valores;
    return QString();
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString &Titulo, const QString &QueArchivo, const QString &)
{
    if (!ExisteArchivoSinComillas(QueArchivo)) {
        ui::MsgBox(QStringLiteral("No existe el archivo ") + QueArchivo + QStringLiteral(" que desea consultar consulta "),
                   vb::vbOKOnly, ui::ApplicationTitle());
        return QString();
    }
    lookup::ParametrosOpciones p;
    p.Titulo = Titulo;
    auto tail = vb::Tail::Skipping(QStringLiteral("ConsultaDesdeArchivo"));
    tail.step([&] {
        // Read from the path the existence test opened.
        QFile f(util::UtilSistema::RutaLocal(QString(QueArchivo).remove(QLatin1Char('"'))));
        if (!f.open(QIODevice::ReadOnly))
            return;
        QByteArray todo = f.readAll();
        // The suite writes Windows-1252; an editor may have saved the list
        // as UTF-8, with its mark or without it (then it reads as UTF-8 as a
        // whole, which accented Windows-1252 text never does).
        const QByteArray marca("\xEF\xBB\xBF");
        bool utf8 = todo.startsWith(marca);
        if (utf8) {
            todo.remove(0, marca.size());
        } else if (std::any_of(todo.cbegin(), todo.cend(), [](char c) { return uchar(c) >= 0x80; })) {
            QStringDecoder prueba(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            [[maybe_unused]] const QString leido = prueba.decode(todo);
            utf8 = !prueba.hasError();
        }
        qsizetype desde = 0;
        while (desde < todo.size()) {
            qsizetype fin = desde;
            while (fin < todo.size() && todo[fin] != '\r' && todo[fin] != '\n')
                ++fin;
            const QByteArray linea = todo.mid(desde, fin - desde);
            p.Textos << (utf8 ? QString::fromUtf8(linea) : util::FromCp1252(linea));
            // CR LF, CR or LF ends a line.
            if (fin < todo.size() && todo[fin] == '\r' && fin + 1 < todo.size() && todo[fin + 1] == '\n')
                ++fin;
            desde = fin + 1;
        }
    });
    p.Ancho = lookup::AnchoOpciones(Titulo, p.Textos);
    return MuestraOpciones(p).ValorDevuelto.toString();
}
