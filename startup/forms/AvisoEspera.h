#pragma once
// The progress notice of a wait that may be long (a statement, a request to
// a server): it shows only once the wait has lasted a moment, with its
// Cancelar, and closes when the object goes. A notice some other work had
// already opened is left to that work, and a cancel given to it before
// this wait began is not this wait's.
#include <QElapsedTimer>
#include <QString>

class AvisoEspera {
public:
    AvisoEspera(QString titulo, QString linea);
    ~AvisoEspera();
    AvisoEspera(const AvisoEspera &) = delete;
    AvisoEspera &operator=(const AvisoEspera &) = delete;

    // Called while waiting: shows the notice once the moment has passed;
    // true once the operator has cancelled this wait.
    bool Cancelada();
    // The notice is up (this wait's, or the work's that had opened it).
    bool Mostrada() const { return aviso_; }

private:
    static constexpr qint64 kEsperaAvisoMs = 400;
    QString titulo_, linea_;
    QElapsedTimer reloj_;
    bool ajeno_ = false, yaCancelado_ = false, aviso_ = false;
};
