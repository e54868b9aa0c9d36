#pragma once
// The bulk actions of the main window's article grid, without the window:
// B takes the articles off the default sale list, C sets their kitchen/bar
// destination, R assigns their category. The window hands over the codes
// of the rows the user marked; the operator is asked through the
// interaction service; the statements run as one batch in one transaction
// on the main connection, so either every article changes or none does.
#include <QString>
#include <QStringList>

#include <functional>

namespace acciones {

// The progress notice the batch is built under (the window passes one
// over gCartel; nullptr shows nothing).
class AvisoProgreso {
public:
    virtual ~AvisoProgreso() = default;
    virtual void Inicio(const QString &titulo, bool permiteCancelar) = 0;
    virtual void Mostrar(const QString &linea1, const QString &linea2) = 0;
    virtual void Cerrar() = 0;
    // Runs the batch's statements, which may wait for the database (the
    // window shows its waiting notice, whose Cancelar stops them).
    virtual void Espera(const std::function<void()> &sentencias) { sentencias(); }
};

// The statement of each action for one article. Codes are right-aligned:
// articles to 25, lists and categories to 4.
QString SentenciaQuitarDeLista(const QString &codigo, const QString &lista);
QString SentenciaDestino(const QString &codigo, const QString &letra);
QString SentenciaRubro(const QString &codigo, const QString &rubro);

// How one call ended.
enum class Fin {
    SinCambios,  // nothing selected, nothing confirmed, input refused or lookup cancelled
    Aplicado,    // the batch committed
    Fallido,     // the batch failed and was rolled back
    Abandonado,  // a run-time error the operator chose to leave on
};

struct Resultado {
    Fin fin = Fin::SinCambios;
    QString lote;  // the batch as built (without the transaction around it)
};

// Carries out action Accion ("B", "C" or "R", compared exactly) on the
// articles of codigos (trimmed; empty codes are left out) in the order
// given. listaDefecto is the setting MAVE_ListaPr of the window.
Resultado RealizaAccion(const QStringList &codigos, const QString &Accion, const QString &listaDefecto,
                        AvisoProgreso *aviso);

} // namespace acciones
